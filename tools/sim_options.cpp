/*
 * Turns main()'s byte arguments into a SimRequest in two passes. read() walks them once, checking
 * only the shape of each option and keeping its raw value in a Given slot indexed by its Name.
 * parseSimArguments() then converts and checks the values in a fixed order and stops at the first
 * error. Every error becomes a Kind::Error request whose text is one line ending in a pointer to
 * --help, and help wins over every check after the first pass. Numbers accept plain ASCII digits
 * only, with a sign allowed just for angles.
 */
#include "sim_options.h"

#include <iterator>
#include <optional>
#include <tuple>

namespace {

// A short reference; the man page is the long one.
const char* const helpText =
    "Usage: jellybox-sim --ticks N [OPTION]...\n"
    "Steps the jelly cube's lattice N times, as the window does, and prints CSV.\n"
    "\n"
    "  --ticks N         ticks to run, 0 to 18446744073709551615\n"
    "  --xang A          view angle about the vertical axis, -180..180 (default 0)\n"
    "  --yang B          view angle about the horizontal axis, -180..180 (default 0)\n"
    "  --turn-every T    turn the view a degree (xang + 1) before every T-th tick\n"
    "  --energy EVERY    print the energy every EVERY ticks, not the final state\n"
    "  --png FILE        also write the canvas after the last tick as a PNG\n"
    "  --video FILE      also write the run as an animation: FILE.webp, lossless,\n"
    "                    or FILE.webm, VP9 by ffmpeg\n"
    "  --frame-every K   ticks to a frame of --video, 1..1000000 (default 4)\n"
    "  --quiet           no progress line on the terminal\n"
    "  -h, --help        show this text\n"
    "\n"
    "Rows: i,j,k,px,py,pz,vx,vy,vz,sx,sy a node, or tick,energy with --energy.\n"
    "Ctrl-C stops the run after the tick under way; what it wrote is whole.\n"
    "Exit status: 0 done, 1 not written in full, 2 bad arguments, 128 + N stopped\n"
    "by signal N. More in man jellybox-sim.\n";

// The order here is the index of each option's slot in Given::values, so there must be one
// enumerator per entry of options and no more than that array holds.
enum class Name { Ticks, Xang, Yang, TurnEvery, Energy, Png, Video, FrameEvery, Quiet, Help };

struct Option {
    Name name;
    const char* spelling;  // without its dashes
    bool takesValue;
};

// One entry per long option, searched in order by optionNamed; -h has no entry, because read()
// maps it to help itself.
constexpr Option options[] = {
    {Name::Ticks, "ticks", true},     {Name::Xang, "xang", true},     {Name::Yang, "yang", true},
    {Name::TurnEvery, "turn-every", true}, {Name::Energy, "energy", true}, {Name::Png, "png", true},
    {Name::Video, "video", true},     {Name::FrameEvery, "frame-every", true},
    {Name::Quiet, "quiet", false},    {Name::Help, "help", false},
};

// Exact, case-sensitive match on the spelling without dashes; null when nothing matches, which
// read() turns into an error.
const Option* optionNamed(const QByteArray& spelling)
{
    for (const Option& o : options)
        if (spelling == o.spelling)
            return &o;
    return nullptr;
}

QString shown(const QByteArray& typed)
{
    return QString::fromLocal8Bit(typed);
}

// What would be taken for an option if it stood alone: "-5" is a number, "-x" or "--x" is not.
bool looksLikeOption(const QByteArray& argument)
{
    return argument.size() > 1 && argument[0] == '-' && !(argument[1] >= '0' && argument[1] <= '9');
}

// Empty counts as not digits, so '--ticks=' or a lone sign is refused rather than read as zero.
bool allAsciiDigits(const QByteArray& s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Only plain decimal digits: no sign, spaces, or other scripts' digits.
std::optional<std::uint64_t> count(const char* name, const QByteArray& value, QString& error)
{
    // Checked before the digit test so that '-5' gets the clearer negative message; '-x' falls
    // through to 'needs a whole number'.
    if (value.startsWith('-') && allAsciiDigits(value.mid(1))) {
        error = QStringLiteral("--%1 must not be negative, got '%2'").arg(name, shown(value));
        return std::nullopt;
    }
    if (!allAsciiDigits(value)) {
        error = QStringLiteral("--%1 needs a whole number, got '%2'").arg(name, shown(value));
        return std::nullopt;
    }
    bool ok = false;
    // Every byte is a digit by now, so only overflow can fail: 18446744073709551615 fits in 64
    // bits, while 18446744073709551616 does not and is reported as too large.
    const qulonglong n = value.toULongLong(&ok, 10);
    if (!ok) {
        error = QStringLiteral("--%1 is too large, got '%2'").arg(name, shown(value));
        return std::nullopt;
    }
    return n;
}

// A count of ticks between two things: zero would never come.
std::optional<std::uint64_t> every(const char* name, const QByteArray& value, QString& error)
{
    const auto n = count(name, value, error);
    // A count that already failed passes through with its own error untouched.
    if (n && *n == 0) {
        error = QStringLiteral("--%1 must be at least 1").arg(name);
        return std::nullopt;
    }
    return n;
}

std::optional<int> angle(const char* name, const QByteArray& value, QString& error)
{
    // Unlike counts, an angle may carry one sign, '+' or '-'; a sign alone leaves an empty rest
    // and is refused.
    const bool signed_ = value.startsWith('-') || value.startsWith('+');
    if (!allAsciiDigits(signed_ ? value.mid(1) : value)) {
        error = QStringLiteral("--%1 needs whole degrees, got '%2'").arg(name, shown(value));
        return std::nullopt;
    }
    bool ok = false;
    const int degrees = value.toInt(&ok, 10);
    // A value too long for int fails toInt and lands here too, so '--xang 99999999999' gets the
    // range message.
    if (!ok || degrees < -180 || degrees > 180) {
        error = QStringLiteral("--%1 must be within -180..180, got '%2'").arg(name, shown(value));
        return std::nullopt;
    }
    return degrees;
}

// The text after the last dot of the file's own name, if any.
QByteArray suffixOf(const QByteArray& path)
{
    // Cutting after the last slash keeps a dot in a directory out: 'out.d/frame' has no suffix,
    // while 'a.PNG' gives 'png'.
    const QByteArray file = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = file.lastIndexOf('.');
    return dot < 0 ? QByteArray() : file.mid(dot + 1).toLower();
}

SimRequest failure(const QString& message)
{
    SimRequest r;
    r.kind = SimRequest::Kind::Error;
    // oneLine runs after the hint is added, so a typed line break anywhere in the message cannot
    // split it.
    r.text = oneLine(message + QStringLiteral(" (see --help)"));
    return r;
}

// Each option as given, at most once; nullopt where the arguments cannot be read.
struct Given {
    // One slot per Name, filled by read(); value() may be called only for an option that isSet
    // reports.
    std::optional<QByteArray> values[std::size(options)];
    bool isSet(Name n) const { return values[int(n)].has_value(); }
    const QByteArray& value(Name n) const { return *values[int(n)]; }
};

std::optional<Given> read(const QList<QByteArray>& arguments, QString& error)
{
    Given given;
    // Starts at 1 to skip the program name; an option whose value is the next argument consumes it
    // by advancing i.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        // Bare words, '-' and '--' are all refused: the tool takes no operands and has no
        // end-of-options marker.
        if (!argument.startsWith('-') || argument == "-" || argument == "--") {
            error = QStringLiteral("unexpected argument '%1'").arg(shown(argument));
            return std::nullopt;
        }
        const bool shortHelp = argument == "-h";
        if (!argument.startsWith("--") && !shortHelp) {
            // A single-dash spelling of a known long option, such as '-ticks=5', gets a hint to
            // use two dashes; anything else after one dash is just unknown.
            const Option* meant = optionNamed(argument.mid(1).split('=').first());
            error = meant ? QStringLiteral("unknown option '%1': long options take two dashes, --%2")
                                .arg(shown(argument), QString::fromLatin1(meant->spelling))
                          : QStringLiteral("unknown option '%1'").arg(shown(argument));
            return std::nullopt;
        }
        const qsizetype equals = argument.indexOf('=');
        // In '--ticks=5' the equals sign is at 7, so mid(2, 5) yields 'ticks'; without '=' the
        // whole rest of the argument is the spelling.
        const QByteArray spelling = shortHelp ? QByteArray("help") : argument.mid(2, equals < 0 ? -1 : equals - 2);
        const Option* option = optionNamed(spelling);
        if (option == nullptr) {
            // Only the part before '=' is quoted, so a value is not echoed as part of an option
            // name.
            error = QStringLiteral("unknown option '%1'").arg(shown(argument.left(equals < 0 ? argument.size() : equals)));
            return std::nullopt;
        }
        const QString name = QStringLiteral("--") + QString::fromLatin1(option->spelling);
        if (given.isSet(option->name)) {
            // Since -h maps to help, '-h --help' counts as a repeat, and the message names both
            // spellings.
            error = QStringLiteral("%1 given more than once").arg(option->name == Name::Help ? QStringLiteral("-h or --help") : name);
            return std::nullopt;
        }
        QByteArray value;
        if (!option->takesValue) {
            if (equals >= 0) {
                error = QStringLiteral("%1 takes no value").arg(name);
                return std::nullopt;
            }
        } else if (equals >= 0) {
            value = argument.mid(equals + 1);  // whatever it is: --png=--x.png names a file
        } else if (i + 1 == arguments.size()) {
            error = QStringLiteral("%1 needs a value").arg(name);
            return std::nullopt;
        } else if (looksLikeOption(arguments[i + 1])) {
            error = QStringLiteral("%1 needs a value, not the option '%2'").arg(name, shown(arguments[i + 1]));
            return std::nullopt;
        } else {
            value = arguments[++i];
        }
        // A flag is stored as an empty array, which is all isSet needs.
        given.values[int(option->name)] = value;
    }
    return given;
}

}  // namespace

QString oneLine(QString message)
{
    // Every Other_Control character, line breaks and tabs among them, becomes '?'.
    for (QChar& c : message)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return message;
}

SimRequest parseSimArguments(const QList<QByteArray>& arguments)
{
    QString error;
    const std::optional<Given> given = read(arguments, error);
    if (!given)
        return failure(error);
    // Help is answered only once the arguments read cleanly but before any value is checked, so
    // '--help --ticks x' shows the help text.
    if (given->isSet(Name::Help)) {
        SimRequest r;
        r.kind = SimRequest::Kind::Help;
        r.text = QString::fromLatin1(helpText);
        return r;
    }
    if (!given->isSet(Name::Ticks))
        return failure(QStringLiteral("--ticks N is required"));

    SimOptions o;
    // Zero ticks is allowed; only the between-counts go through every(), which refuses zero.
    const auto n = count("ticks", given->value(Name::Ticks), error);
    if (!n)
        return failure(error);
    o.ticks = *n;
    // Each tuple pairs an option with the field it fills, so the parsed value lands in o through
    // the pointer.
    for (auto [name, spelling, angleOf] : {std::tuple{Name::Xang, "xang", &o.xang}, std::tuple{Name::Yang, "yang", &o.yang}})
        if (given->isSet(name)) {
            const auto a = angle(spelling, given->value(name), error);
            if (!a)
                return failure(error);
            *angleOf = *a;
        }
    for (auto [name, spelling, everyOf] :
         {std::tuple{Name::Energy, "energy", &o.energyEvery}, std::tuple{Name::TurnEvery, "turn-every", &o.turnEvery}})
        if (given->isSet(name)) {
            const auto e = every(spelling, given->value(name), error);
            if (!e)
                return failure(error);
            *everyOf = *e;
        }
    if (given->isSet(Name::Png)) {
        o.png = given->value(Name::Png);
        // An empty name, as from '--png=', is refused before its suffix is looked at.
        if (o.png.isEmpty())
            return failure(QStringLiteral("--png needs a file name"));
        // A name that says another format would hold PNG bytes under a false name.
        const QByteArray suffix = suffixOf(o.png);
        // A name with no dot is written as given, and 'out.PNG' passes because the suffix is
        // lowered.
        if (!suffix.isEmpty() && suffix != "png")
            return failure(QStringLiteral("--png writes PNG: '%1' names another format; end it in .png").arg(shown(o.png)));
    }
    if (given->isSet(Name::Video)) {
        o.video = given->value(Name::Video);
        if (o.video.isEmpty())
            return failure(QStringLiteral("--video needs a file name"));
    }
    if (given->isSet(Name::FrameEvery)) {
        // --frame-every without --video is refused even when its value is good, since it has
        // nothing to act on.
        if (!given->isSet(Name::Video))
            return failure(QStringLiteral("--frame-every needs --video"));
        const QByteArray& value = given->value(Name::FrameEvery);
        const auto k = count("frame-every", value, error);
        if (!k)
            return failure(error);
        // The range is checked after count(), so both '0' and '1000001' get the range message
        // quoting what was typed.
        if (*k == 0 || *k > maxFrameEvery)
            return failure(QStringLiteral("--frame-every must be within 1..%1, got '%2'").arg(maxFrameEvery).arg(shown(value)));
        o.frameEvery = *k;
    }
    // The default frameEvery of 4 applies when it is not given, so '--video v.webp --ticks 3' is
    // refused because the video would hold no frame.
    if (!o.video.isEmpty() && o.ticks < o.frameEvery)
        return failure(QStringLiteral("--video would hold no frame: --ticks %1 is less than --frame-every %2")
                           .arg(o.ticks)
                           .arg(o.frameEvery));
    o.quiet = given->isSet(Name::Quiet);

    SimRequest r;
    r.kind = SimRequest::Kind::Run;
    r.options = o;
    return r;
}
