/*
 * Formats a found device for people, either as one line of text or as a list entry that keeps its
 * id.
 */
#include "cast/cast_device.h"

namespace wordlark {

QString CastDevice::toString() const {
    return name + QStringLiteral(" (") + model + QStringLiteral(") ") + address.toString() +
           QLatin1Char(':') + QString::number(port);
}

CastTarget CastTarget::fromDevice(const CastDevice &device) {
    return {device.id, device.name, device.model.isEmpty() ? device.address.toString() : device.model};
}

} // namespace wordlark
