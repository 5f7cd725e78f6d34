/*
 * Makes, checks and shortens player names. cleanName() takes text from outside: it cleans the
 * text, gives an empty result a fixed name and passes the rest to safeName(), which swaps an
 * offensive name for an animal and produce pair. The check behind it splits a name into words,
 * with look-alike characters undone, and compares them with the shared word list. initials()
 * stands apart and does its own splitting.
 */
#include "net/player_names.h"

#include "net/offensive_words.h"
#include "puzzle/clean_text.h"

#include <QRegularExpression>

namespace wordlark {

namespace {

constexpr int kNameLimit = 24;

QStringList wordList(std::initializer_list<const char *> words) {
    QStringList list;
    list.reserve(int(words.size()));
    for (const char *word : words)
        list.append(QString::fromLatin1(word));
    return list;
}

// Plain a-z on purpose of matching: the word list holds only these letters, so in _words() an
// accented letter acts as a separator.
bool isAsciiLower(QChar c) {
    return c >= u'a' && c <= u'z';
}
bool isAsciiUpper(QChar c) {
    return c >= u'A' && c <= u'Z';
}

// Digits and signs that people use in place of letters.
QChar lookAlike(QChar c) {
    // The mapped results are lowercase, so a replaced digit counts as a small letter in the camel
    // case test: "B0B" splits into "bo" and "b".
    switch (c.unicode()) {
    case u'0':
        return u'o';
    case u'1':
        return u'i';
    case u'3':
        return u'e';
    case u'4':
        return u'a';
    case u'5':
        return u's';
    case u'7':
        return u't';
    case u'8':
        return u'b';
    case u'@':
        return u'a';
    case u'$':
        return u's';
    case u'!':
        return u'i';
    case u'|':
        return u'l';
    default:
        return c;
    }
}

// The words a name spells: look-alikes read as letters, camel case and every
// run of other characters split words, and runs of single letters (F.U.N,
// "f u n") join into one word.
QStringList _words(const QString &name) {
    QString spaced;
    spaced.reserve(name.size() * 2);
    // Starts as the null character, which is not a lowercase letter, so no space is put before the
    // first character.
    QChar previous;
    for (const QChar original : name) {
        const QChar c = lookAlike(original);
        if (isAsciiLower(previous) && isAsciiUpper(c))
            spaced += u' ';
        spaced += c;
        previous = c;
    }
    // Lowercasing has to wait until here, because the camel case split above needs the capitals.
    const QString lowered = spaced.toLower();

    QStringList words;
    QString pending;
    QString part;
    // Closes the current part. A single letter is held in pending; a longer part first flushes the
    // held letters as one word, which keeps the words in order. "f.u.n day" gives "fun" and then
    // "day". Empty parts, left by separators in a row, change nothing.
    const auto endPart = [&] {
        if (part.size() == 1) {
            pending += part;
        } else if (!part.isEmpty()) {
            if (!pending.isEmpty())
                words.append(std::exchange(pending, QString()));
            words.append(part);
        }
        part.clear();
    };
    for (const QChar c : lowered) {
        if (isAsciiLower(c))
            part += c;
        else
            endPart();
    }
    // The loop closes a part only at a separator, so the last part is closed here. Letters still
    // held after it form the final word.
    endPart();
    if (!pending.isEmpty())
        words.append(pending);
    return words;
}

// Cuts each run of the same letter to one, so "baaad" becomes "bad". It also turns "good" into
// "god", which is why the check keeps the unchanged word beside the collapsed one.
QString collapseRepeats(const QString &word) {
    QString out;
    out.reserve(word.size());
    for (const QChar c : word) {
        if (out.isEmpty() || out.back() != c)
            out += c;
    }
    return out;
}

// Short list words are ordinary letter runs inside longer words (class,
// scrap), so only a whole word counts for them.
constexpr int kWholeWordOnlyLength = 4;

} // namespace

// Built on the first call and shared afterwards. safeName() picks by index with a seeded
// generator, so adding, removing or reordering entries here or in produceWords() can change the
// replacement a given name gets.
const QStringList &animalWords() {
    static const QStringList words = wordList({
        "Aardvark",   "Aardwolf",   "Albatross",  "Alpaca",    "Armadillo",  "Axolotl",   "Babirusa",
        "Badger",     "Beaver",     "Bilby",      "Binturong", "Bison",      "Blobfish",  "Bobcat",
        "Bongo",      "Capybara",   "Caracal",    "Caribou",   "Cassowary",  "Chameleon", "Cheetah",
        "Chinchilla", "Coati",      "Coyote",     "Crane",     "Dhole",      "Dikdik",    "Dingo",
        "Dolphin",    "Dormouse",   "Dugong",     "Echidna",   "Egret",      "Ferret",    "Flamingo",
        "Fossa",      "Frogmouth",  "Galago",     "Gazelle",   "Gecko",      "Gelada",    "Gerenuk",
        "Gharial",    "Gibbon",     "Giraffe",    "Hedgehog",  "Hellbender", "Heron",     "Hoatzin",
        "Ibex",       "Iguana",     "Indri",      "Jackal",    "Jaguar",     "Jerboa",    "Kakapo",
        "Kestrel",    "Kiang",      "Kinkajou",   "Kiwi",      "Koala",      "Lemur",     "Llama",
        "Loris",      "Lynx",       "Manatee",    "Margay",    "Markhor",    "Marmot",    "Meerkat",
        "Mongoose",   "Moose",      "Mudskipper", "Muntjac",   "Narwhal",    "Newt",      "Nudibranch",
        "Numbat",     "Numbfish",   "Ocelot",     "Okapi",     "Olm",        "Otter",     "Pademelon",
        "Panda",      "Pangolin",   "Pelican",    "Penguin",   "Pika",       "Platypus",  "Potoo",
        "Puffin",     "Quail",      "Quetzal",    "Quokka",    "Quoll",      "Raccoon",   "Raven",
        "Saiga",      "Salamander", "Serval",     "Shoebill",  "Sifaka",     "Sloth",     "Solenodon",
        "Springbok",  "Sunbittern", "Takin",      "Tapir",     "Tardigrade", "Tarsier",   "Tenrec",
        "Toucan",     "Tuatara",    "Vaquita",    "Wallaroo",  "Walrus",     "Wobbegong", "Wombat",
        "Yak",        "Zebra",      "Zorilla",
    });
    return words;
}

const QStringList &produceWords() {
    static const QStringList words = wordList({
        "Ackee",      "Apricot",     "Artichoke",   "Asparagus",   "Avocado",    "Banana",      "Beet",
        "Bergamot",   "Blueberry",   "Boysenberry", "Breadfruit",  "Broccoli",   "Burdock",     "Cabbage",
        "Calamansi",  "Cantaloupe",  "Cardoon",     "Carrot",      "Cassava",    "Cauliflower", "Celeriac",
        "Celery",     "Chayote",     "Cherimoya",   "Cherry",      "Chickpea",   "Clementine",  "Cloudberry",
        "Coconut",    "Cranberry",   "Cucumber",    "Daikon",      "Damson",     "Date",        "Durian",
        "Eggplant",   "Elderberry",  "Endive",      "Feijoa",      "Fennel",     "Fiddlehead",  "Fig",
        "Gooseberry", "Grape",       "Guava",       "Huckleberry", "Jabuticaba", "Jackfruit",   "Jicama",
        "Jujube",     "Kabocha",     "Kale",        "Kiwano",      "Kohlrabi",   "Kumquat",     "Leek",
        "Lemon",      "Lentil",      "Lime",        "Lingonberry", "Longan",     "Loquat",      "Lovage",
        "Lychee",     "Mango",       "Mangosteen",  "Medlar",      "Melon",      "Mizuna",      "Mulberry",
        "Mushroom",   "Nectarine",   "Okra",        "Olive",       "Onion",      "Papaya",      "Parsnip",
        "Pawpaw",     "Peach",       "Pear",        "Pepper",      "Persimmon",  "Physalis",    "Pitaya",
        "Plum",       "Pomegranate", "Pomelo",      "Potato",      "Pumpkin",    "Purslane",    "Quandong",
        "Quince",     "Radish",      "Rambutan",    "Rhubarb",     "Romanesco",  "Rutabaga",    "Salak",
        "Salsify",    "Samphire",    "Sapodilla",   "Shallot",     "Sloe",       "Soursop",     "Spinach",
        "Squash",     "Starfruit",   "Sunchoke",    "Tamarillo",   "Tamarind",   "Tangerine",   "Taro",
        "Tomatillo",  "Tomato",      "Turnip",      "Yam",         "Yuzu",       "Zucchini",
    });
    return words;
}

QString randomPlayerName(QRandomGenerator &random) {
    const QStringList &animals = animalWords();
    const QStringList &produce = produceWords();
    // The animal is drawn in its own statement before the produce, so a seeded generator yields
    // the same pair each time. bounded() excludes its upper limit, which keeps the index inside
    // the list.
    const QString &animal = animals.at(int(random.bounded(quint32(animals.size()))));
    return animal + produce.at(int(random.bounded(quint32(produce.size()))));
}

QString randomPlayerName() {
    return randomPlayerName(*QRandomGenerator::global());
}

bool isOffensiveName(const QString &name) {
    QStringList candidates = _words(name);
    const qsizetype wordCount = candidates.size();
    // The count is fixed before the loop because the loop appends to the same list; testing the
    // live size would never end.
    for (qsizetype i = 0; i < wordCount; ++i)
        candidates.append(collapseRepeats(candidates.at(i)));

    for (const QString &bad : offensiveWords()) {
        for (const QString &candidate : std::as_const(candidates)) {
            // A list word of up to four letters must equal a candidate; from five letters on, a
            // hit anywhere inside a candidate counts.
            const bool match =
                bad.size() <= kWholeWordOnlyLength ? candidate == bad : candidate.contains(bad);
            if (match)
                return true;
        }
    }
    return false;
}

QString safeName(const QString &name) {
    if (!isOffensiveName(name))
        return name;
    // The seed depends only on the name, so the same offensive name gets the same replacement each
    // time. For the name "a" (97) it is 7 * 31 + 97 = 314. The product is taken in 64 bits and
    // masked to 31.
    quint32 seed = 7;
    for (const QChar unit : name)
        seed = quint32((quint64(seed) * 31 + unit.unicode()) & 0x7FFFFFFF);
    QRandomGenerator random(seed);
    return randomPlayerName(random);
}

QString cleanName(const QString &value) {
    // Cleaning runs before the check, so the check judges the text in the form that would be kept.
    const QString cleaned = cleanText(value, kNameLimit);
    if (cleaned.isEmpty())
        return QStringLiteral("Player");
    return safeName(cleaned);
}

QString cleanName(const Json &value) {
    // get<std::string>() throws on other types, so anything but a string is treated as an empty
    // name.
    return cleanName(value.is_string() ? toQString(value.get<std::string>()) : QString());
}

// Takes the first character of up to two words or camel case parts: "TealOtter" gives "TO", "ann"
// gives "A". Unlike the splitting in _words(), the case test covers all of Unicode, so accented
// letters split as well.
QString initials(const QString &name) {
    const QString trimmed = name.trimmed();
    QString spaced;
    spaced.reserve(trimmed.size() * 2);
    QChar previous;
    for (const QChar c : trimmed) {
        if (previous.isLower() && c.isUpper())
            spaced += u' ';
        spaced += c;
        previous = c;
    }

    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList parts = spaced.split(whitespace, Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < qMin<qsizetype>(parts.size(), 2); ++i) {
        const QString &part = parts.at(i);
        // Whole code point, so a name that starts with an emoji keeps it.
        const qsizetype length = part.size() > 1 && part.at(0).isHighSurrogate() ? 2 : 1;
        // Uppercasing can lengthen the text, as with a sharp s becoming "SS", so the result may
        // exceed two characters.
        out += part.left(length).toUpper();
    }
    // A blank name leaves no parts, and the question mark stands in for it.
    return out.isEmpty() ? QStringLiteral("?") : out;
}

} // namespace wordlark
