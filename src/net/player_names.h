#pragma once

#include "base/json.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace wordlark {

// The words random player names are made of, in their fixed order.
const QStringList &animalWords();
const QStringList &produceWords();

// An animal word followed directly by a produce word, such as OtterMango.
QString randomPlayerName(QRandomGenerator &random);
QString randomPlayerName();

// Whether the name spells a word of the offensive list, even behind look-alike
// characters, repeated letters, camel case or spaced-out letters.
bool isOffensiveName(const QString &name);

// The name itself, or for an offensive name a random name that is always the
// same for the same input on this copy.
QString safeName(const QString &name);

// The rule for every name received or sent: a text is cleaned and cut to 24
// characters, anything else or an empty result is "Player", and an offensive
// name is replaced.
QString cleanName(const Json &value);
QString cleanName(const QString &value);

// Up to two upper-cased initials (OtterMango gives OM); "?" when there are none.
QString initials(const QString &name);

} // namespace wordlark
