/*
 * Tests parseSimArguments, which turns jellybox-sim's argument list into a SimRequest whose kind
 * is Run with its SimOptions, Help with the help text, or Error with a message. parse puts the
 * program name in front as the first argument, accepted expects Run and prints the message if the
 * parser refused, and expectRejected checks the form every error must take.
 */
#include "sim_options.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

SimRequest parse(std::initializer_list<const char*> args)
{
    // Arguments stay raw QByteArrays, so bytes such as \xff reach the parser as they are.
    QList<QByteArray> arguments{"jellybox-sim"};
    for (const char* a : args)
        arguments << QByteArray(a);
    return parseSimArguments(arguments);
}

SimOptions accepted(std::initializer_list<const char*> args)
{
    const SimRequest r = parse(args);
    // On a wrong refusal the parser's message is printed next to the failure.
    EXPECT_EQ(SimRequest::Kind::Run, r.kind) << qPrintable(r.text);
    return r.options;
}

// One line in the program's own words, pointing to the help.
void expectRejected(std::initializer_list<const char*> args)
{
    const SimRequest r = parse(args);
    EXPECT_EQ(SimRequest::Kind::Error, r.kind);
    EXPECT_FALSE(r.text.contains(u'\n'));
    EXPECT_TRUE(r.text.endsWith(QStringLiteral(" (see --help)"))) << qPrintable(r.text);
    // Messages start in lower case.
    EXPECT_FALSE(r.text.at(0).isUpper()) << qPrintable(r.text);
}

}  // namespace

TEST(SimOptionsValid, TicksAloneLeavesTheViewStraight)
{
    // Only --ticks is required, and zero is allowed; every interval defaults to 0 and the video
    // name to empty.
    const SimOptions o = accepted({"--ticks", "0"});
    EXPECT_EQ(0u, o.ticks);
    EXPECT_EQ(0, o.xang);
    EXPECT_EQ(0, o.yang);
    EXPECT_EQ(0u, o.energyEvery);
    EXPECT_EQ(0u, o.turnEvery);
    EXPECT_TRUE(o.video.isEmpty());
}

TEST(SimOptionsValid, EveryOptionInEitherSpelling)
{
    // Both spellings mix freely in any order; an angle may carry a plus sign, which a count may
    // not.
    const SimOptions o = accepted({"--yang=-45", "--energy", "1000", "--ticks=1000000", "--xang", "+30",
                                   "--png=cube\xff.png", "--turn-every=7", "--video", "cube.webm",
                                   "--frame-every=6", "--quiet"});
    EXPECT_EQ(1000000u, o.ticks);
    EXPECT_EQ(30, o.xang);
    EXPECT_EQ(-45, o.yang);
    EXPECT_EQ(1000u, o.energyEvery);
    EXPECT_EQ("cube\xff.png", o.png);  // bytes as given, not UTF-8
    EXPECT_EQ(7u, o.turnEvery);
    EXPECT_EQ("cube.webm", o.video);
    EXPECT_EQ(6u, o.frameEvery);
    EXPECT_TRUE(o.quiet);
}

TEST(SimOptionsValid, RangesAreInclusive)
{
    // The largest 64-bit unsigned value is accepted; one more is refused in
    // NegativeOrTooLargeCounts.
    EXPECT_EQ(18446744073709551615u, accepted({"--ticks", "18446744073709551615"}).ticks);
    EXPECT_EQ(-180, accepted({"--ticks", "1", "--xang", "-180"}).xang);
    EXPECT_EQ(180, accepted({"--ticks", "1", "--yang", "180"}).yang);
    EXPECT_EQ(1u, accepted({"--ticks", "1", "--energy", "1"}).energyEvery);
    // Leading zeros are allowed.
    EXPECT_EQ(7u, accepted({"--ticks", "007"}).ticks);
    // With a video, frames default to every 4 ticks, so 4 ticks gives exactly one frame and 3
    // gives none.
    EXPECT_EQ(4u, accepted({"--ticks", "4", "--video", "a.webp"}).frameEvery);  // one frame
    // 1000000 is the largest spacing; 1000001 is refused.
    EXPECT_EQ(1000000u, accepted({"--ticks", "1000000", "--video", "a.webp", "--frame-every", "1000000"}).frameEvery);
}

TEST(SimOptionsValid, HelpWinsOverMissingTicks)
{
    // Help needs no --ticks; its text names the CSV columns and keeps each line within 79
    // characters.
    const SimRequest r = parse({"--help"});
    EXPECT_EQ(SimRequest::Kind::Help, r.kind);
    EXPECT_TRUE(r.text.contains(QStringLiteral("i,j,k,px,py,pz,vx,vy,vz,sx,sy")));
    for (const QString& line : r.text.split(u'\n'))
        EXPECT_LE(line.size(), 79) << qPrintable(line);
    // -h is a second spelling of --help and wins over otherwise valid options.
    EXPECT_EQ(SimRequest::Kind::Help, parse({"-h", "--ticks", "5"}).kind);
}

TEST(SimOptionsValid, AnExplicitValueMayLookLikeAnOption)
{
    // After = anything is the value, even a leading --.
    EXPECT_EQ("--x.png", accepted({"--ticks", "1", "--png=--x.png"}).png);
    // A separate value starting with - is taken when it is a number.
    EXPECT_EQ(-5, accepted({"--ticks", "1", "--xang", "-5"}).xang);
}

TEST(SimOptionsMissing, TicksOrAValue)
{
    expectRejected({});
    expectRejected({"--xang", "10"});
    expectRejected({"--ticks"});
    // An empty value after = counts as missing.
    expectRejected({"--ticks="});
    expectRejected({"--ticks", "5", "--energy"});
    expectRejected({"--ticks", "5", "--png="});
}

TEST(SimOptionsNotANumber, AnythingButPlainDigits)
{
    // A count must be plain digits: signs, spaces, decimals, exponents, hex and the empty string
    // all fail.
    for (const char* bad : {"abc", "5x", "1.5", "1e3", " 5", "5 ", "+5", "0x10", "", "\xd9\xa5"})
        expectRejected({"--ticks", bad});
    // An angle may carry one sign, not two and not --.
    for (const char* bad : {"ten", "1.5", "--5", "+-5", " 5", ""})
        expectRejected({"--ticks", "1", "--xang", bad});
    expectRejected({"--ticks", "1", "--energy", "x"});
}

TEST(SimOptionsOutOfRange, NegativeOrTooLargeCounts)
{
    expectRejected({"--ticks", "-1"});
    expectRejected({"--ticks=-5"});
    expectRejected({"--ticks", "18446744073709551616"});
    expectRejected({"--ticks", "99999999999999999999999999"});
    // An energy or turn interval must be at least 1.
    expectRejected({"--ticks", "1", "--energy", "0"});
    expectRejected({"--ticks", "1", "--energy", "-3"});
    expectRejected({"--ticks", "1", "--energy", "18446744073709551616"});
    expectRejected({"--ticks", "1", "--turn-every", "0"});
}

TEST(SimOptionsOutOfRange, AnglesBeyondAHalfTurn)
{
    // Angles run from -180 to 180; values past 32 bits must be refused, not wrapped.
    for (const char* bad : {"181", "-181", "360", "2147483648", "-99999999999"}) {
        expectRejected({"--ticks", "1", "--xang", bad});
        expectRejected({"--ticks", "1", "--yang", bad});
    }
}

TEST(SimOptionsOutOfRange, VideosWithoutFrames)
{
    expectRejected({"--ticks", "3", "--video", "a.webp"});  // the first frame is after tick 4
    expectRejected({"--ticks", "9", "--video", "a.webp", "--frame-every", "10"});
    expectRejected({"--ticks", "9", "--video", "a.webp", "--frame-every", "0"});
    expectRejected({"--ticks", "9", "--video", "a.webp", "--frame-every", "1000001"});
    // --frame-every is refused unless a video is asked for.
    expectRejected({"--ticks", "9", "--frame-every", "1"});  // of no video
    expectRejected({"--ticks", "9", "--video="});
}

TEST(SimOptionsUnknown, OptionsAndStrayArguments)
{
    expectRejected({"--ticks", "1", "--verbose"});
    // Long options need two dashes; a flag takes no value, stray words are refused anywhere, and
    // -- does not end the options.
    expectRejected({"-ticks", "1"});
    expectRejected({"--ticks", "1", "--quiet=yes"});
    expectRejected({"--ticks", "1", "extra"});
    expectRejected({"5", "--ticks", "1"});
    expectRejected({"--ticks", "1", "--", "--xang"});
    expectRejected({"--help=yes"});
    expectRejected({"--ticks", "5", "--png", "cube.jpg"});  // a format --png does not write
}

TEST(SimOptionsRepeated, EachOptionOnce)
{
    // A repeat is refused even with the same value or the other spelling, and -h repeats --help.
    expectRejected({"--ticks", "1", "--ticks", "2"});
    expectRejected({"--ticks", "1", "--xang", "1", "--xang=1"});
    expectRejected({"--ticks", "1", "--quiet", "--quiet"});
    expectRejected({"-h", "--help"});
}

TEST(SimOptionsMissing, AnOptionIsNoValue)
{
    const SimRequest r = parse({"--ticks", "1", "--xang", "--yang", "3"});
    // The message names both the option left without a value and the option found in its place.
    EXPECT_TRUE(r.text.contains(QStringLiteral("--xang needs a value, not the option '--yang'"))) << qPrintable(r.text);
    expectRejected({"--ticks", "8", "--frame-every", "--video", "x.webp"});
    // A separate value starting with - that is no number is taken as an option, so --png is left
    // without its value.
    expectRejected({"--ticks", "8", "--png", "-x.png"});
}

TEST(SimOptionsMessages, OneLineEvenForTypedLineBreaks)
{
    const SimRequest r = parse({"--ticks", "1\n2"});
    ASSERT_EQ(SimRequest::Kind::Error, r.kind);
    // A line break typed inside a value is kept out of the message, which still names the option.
    EXPECT_FALSE(r.text.contains(u'\n'));
    EXPECT_TRUE(r.text.contains(QStringLiteral("--ticks")));
    expectRejected({"--ticks", "1", "--bad\noption"});
}
