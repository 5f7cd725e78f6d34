#include "testsupport/puz_builder.h"

namespace wordlark::test {

namespace {

void putU16(QByteArray &bytes, int at, int value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

} // namespace

PuzBuilder &PuzBuilder::withGeneratedClues() {
    clues.clear();
    auto block = [&](int i) { return solution.at(i) == '.'; };
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const int i = row * width + column;
            if (block(i))
                continue;
            const bool across = (column == 0 || block(i - 1)) && column + 1 < width && !block(i + 1);
            const bool down = (row == 0 || block(i - width)) && row + 1 < height && !block(i + width);
            if (across)
                clues.append("Across clue " + QByteArray::number(clues.size() + 1));
            if (down)
                clues.append("Down clue " + QByteArray::number(clues.size() + 1));
        }
    }
    return *this;
}

PuzBuilder &PuzBuilder::addSection(const QByteArray &name, const QByteArray &data) {
    sections.append({name, data, std::nullopt});
    return *this;
}

QByteArray PuzBuilder::build() const {
    QByteArray bytes(52, '\0');
    bytes.replace(2, 12, QByteArray("ACROSS&DOWN\0", 12));
    bytes.replace(0x18, 4, QByteArray("1.3\0", 4));
    bytes[0x2C] = char(width);
    bytes[0x2D] = char(height);
    putU16(bytes, 0x2E, clueCount.value_or(int(clues.size())));
    putU16(bytes, 0x30, 1);
    bytes += solution;
    QByteArray fill = solution;
    for (char &c : fill)
        c = c == '.' ? '.' : '-';
    bytes += fill;
    for (const QByteArray &text : {title, author, copyright})
        bytes += text + '\0';
    for (const QByteArray &clue : clues)
        bytes += clue + '\0';
    bytes += notes + '\0';
    for (const Section &section : sections) {
        QByteArray head = section.name.left(4);
        head.append(4, '\0');
        putU16(head, 4, section.declaredLength.value_or(int(section.data.size())));
        bytes += head + section.data + '\0';
    }
    return bytes;
}

} // namespace wordlark::test
