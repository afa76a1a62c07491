/*
 * Checks the text form that Serialize writes and reads. Each item is written in its own form and
 * followed by one blank. Doubles and floats use the fewest digits that read back exactly, and
 * match the stream's default form wherever that form is already exact. Numbers ignore the locale,
 * and damaged input fails the stream rather than making huge allocations. Saving is tested through
 * Node, a small object graph. A registration pass with savePhase false gives each object an id
 * depth first. saveMap then writes one record per object, in id order. Reading a reference
 * resolves its id through the global loadMap.
 */
#include "model/Serialize.h"

#include "model/Serializable.h"
#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

namespace {

// Runs a writer against a fresh string stream and returns the text it wrote.
template <typename Write>
std::string written(Write write)
{
    std::ostringstream out;
    write(out);
    return out.str();
}

// A string is written as its byte count, a blank, the bytes as they are and a blank. The empty
// string is therefore "0" followed by two blanks. A null reference is written as -1.
TEST(SerializeFieldForms, EachItemIsWrittenInItsFormFollowedByOneBlank)
{
    struct Case {
        std::string expected;
        std::string text;
    };
    const Case cases[] = {
        {"42 ", written([](std::ostream& o) { Serialize::writeInt(42, o); })},
        {"-7 ", written([](std::ostream& o) { Serialize::writeInt(-7, o); })},
        {"true ", written([](std::ostream& o) { Serialize::writeBool(true, o); })},
        {"false ", written([](std::ostream& o) { Serialize::writeBool(false, o); })},
        {"60 ", written([](std::ostream& o) { Serialize::writeDouble(60.0, o); })},
        {"0.8 ", written([](std::ostream& o) { Serialize::writeDouble(0.8, o); })},
        {"1e-05 ", written([](std::ostream& o) { Serialize::writeDouble(0.00001, o); })},
        {"1e+06 ", written([](std::ostream& o) { Serialize::writeDouble(1e6, o); })},
        {"-0.25 ", written([](std::ostream& o) { Serialize::writeDouble(-0.25, o); })},
        // Doubles take the digits they need to read back as they were.
        {"1234.5678 ", written([](std::ostream& o) { Serialize::writeDouble(1234.5678, o); })},
        {"1000.0005 ", written([](std::ostream& o) { Serialize::writeDouble(1000.0005, o); })},
        {"36000.123456 ", written([](std::ostream& o) { Serialize::writeDouble(36000.123456, o); })},
        {"1234567 ", written([](std::ostream& o) { Serialize::writeDouble(1234567.0, o); })},
        {"0.00012345678 ", written([](std::ostream& o) { Serialize::writeDouble(0.00012345678, o); })},
        {"1.2345678e-05 ", written([](std::ostream& o) { Serialize::writeDouble(1.2345678e-05, o); })},
        {"12345678912345678 ", written([](std::ostream& o) { Serialize::writeDouble(12345678912345678.0, o); })},
        {"1.2345678912345678e+17 ", written([](std::ostream& o) { Serialize::writeDouble(1.2345678912345678e17, o); })},
        {"0.30000000000000004 ", written([](std::ostream& o) { Serialize::writeDouble(0.1 + 0.2, o); })},
        {"-3599.928 ", written([](std::ostream& o) { Serialize::writeDouble(-3599.928, o); })},
        // Floats take the digits of the float, not of its widened double.
        {"0.8 ", written([](std::ostream& o) { Serialize::writeFloat(0.8f, o); })},
        {"1 ", written([](std::ostream& o) { Serialize::writeFloat(1.0f, o); })},
        {"0.33333334 ", written([](std::ostream& o) { Serialize::writeFloat(1.0f / 3.0f, o); })},
        {"0  ", written([](std::ostream& o) { Serialize::writeString("", o); })},
        {"7   a b   ", written([](std::ostream& o) { Serialize::writeString("  a b  ", o); })},
        {"3 x\ny ", written([](std::ostream& o) { Serialize::writeString("x\ny", o); })},
        // Lengths count bytes: "é" is two bytes in UTF-8.
        {"2 \xc3\xa9 ", written([](std::ostream& o) { Serialize::writeString("\xc3\xa9", o); })},
        {"0 ", written([](std::ostream& o) { Serialize::writeDoubleVector({}, o); })},
        {"2 1.5 2 ", written([](std::ostream& o) { Serialize::writeDoubleVector({1.5, 2.0}, o); })},
        {"-1 ", written([](std::ostream& o) { Serialize::writeRef(nullptr, o); })},
    };
    // Each writer has already run while the table was built, so the loop only compares the texts.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.text);
}

TEST(SerializeFieldForms, ValuesReadBackAsWritten)
{
    std::ostringstream out;
    Serialize::writeInt(-12, out);
    Serialize::writeBool(true, out);
    Serialize::writeBool(false, out);
    Serialize::writeDouble(0.8, out);
    Serialize::writeString("", out);
    Serialize::writeString("  lead blanks", out);
    Serialize::writeString("trailing blanks  ", out);
    Serialize::writeString("line\nfeed\r\n", out);
    Serialize::writeDoubleVector({}, out);
    Serialize::writeDoubleVector({1.25, -3.0, 1e-05}, out);
    Serialize::writeRef(nullptr, out);
    out << '\n';

    // Strings keep their leading blanks, trailing blanks and line breaks because they are read by
    // length and not up to white space.
    std::istringstream in(out.str());
    EXPECT_EQ(-12, Serialize::readInt(in));
    EXPECT_TRUE(Serialize::readBool(in));
    EXPECT_FALSE(Serialize::readBool(in));
    EXPECT_DOUBLE_EQ(0.8, Serialize::readDouble(in));
    EXPECT_EQ("", Serialize::readString(in));
    EXPECT_EQ("  lead blanks", Serialize::readString(in));
    EXPECT_EQ("trailing blanks  ", Serialize::readString(in));
    EXPECT_EQ("line\nfeed\r\n", Serialize::readString(in));
    std::vector<double> values{9.0, 9.0};
    // Reading a vector replaces what it held: the two 9.0 values are gone after an empty vector is
    // read.
    Serialize::readDoubleVector(values, in);
    EXPECT_TRUE(values.empty());
    Serialize::readDoubleVector(values, in);
    EXPECT_EQ((std::vector<double>{1.25, -3.0, 1e-05}), values);
    EXPECT_EQ(nullptr, Serialize::readRef(in));
    // The stream must not fail after the last item, so reading back has to stop cleanly there.
    EXPECT_FALSE(in.fail());
}

TEST(SerializeFieldForms, ValuesOfSixDigitsOrFewerAreWrittenAsTheStreamsDefaultFormWroteThem)
{
    // Files written before doubles kept all their digits hold the default
    // form; what they held is written again the same way.
    std::vector<double> values;
    // Each value has at most six significant digits, spread over exponents from -12 to 12 with
    // both signs, for example 125e-3 = 0.125.
    for (const double digits : {0.0, 1.0, 5.0, 12.0, 60.0, 125.0, 999.0, 1000.0, 4096.0, 65535.0, 123456.0, 999999.0})
        for (int exponent = -12; exponent <= 12; ++exponent)
            for (const double sign : {1.0, -1.0}) {
                std::ostringstream text;
                // Building the value through text and std::stod gives the double nearest the
                // decimal, as a file would hold it.
                text << sign * digits << "e" << exponent;
                values.push_back(std::stod(text.str()));
            }
    for (const double value : values) {
        std::ostringstream old;
        // The classic locale at the default precision of 6 gives the form these values had in
        // older files.
        old.imbue(std::locale::classic());
        old << value << ' ';
        EXPECT_EQ(old.str(), written([&](std::ostream& o) { Serialize::writeDouble(value, o); })) << value;
    }
}

// A xorshift generator turns a fixed seed into repeatable bit patterns. Every pattern is used as a
// double, and its top 32 bits are used as a float.
TEST(SerializeFieldForms, EveryDoubleAndFloatReadsBackExactly)
{
    // Values of every size, spread over the bits of each type.
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // With 20000 patterns, values of every exponent are likely to be reached.
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = next();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        float single;
        const std::uint32_t singleBits = static_cast<std::uint32_t>(bits >> 32);
        std::memcpy(&single, &singleBits, sizeof single);
        // Values that are not finite are skipped, because writeDouble writes them as 0 and they
        // cannot read back as themselves.
        if (!std::isfinite(value) || !std::isfinite(single))
            continue;
        std::istringstream in(written([&](std::ostream& o) {
            Serialize::writeDouble(value, o);
            Serialize::writeFloat(single, o);
        }));
        EXPECT_EQ(value, Serialize::readDouble(in)) << in.str();
        EXPECT_EQ(single, Serialize::readFloat(in)) << in.str();
        EXPECT_FALSE(in.fail()) << in.str();
    }
    // Read as a double and narrowed, these digits would give the float next
    // to the one written.
    std::istringstream in(written([](std::ostream& o) { Serialize::writeFloat(7.038531e-26f, o); }));
    EXPECT_EQ(7.038531e-26f, Serialize::readFloat(in)) << in.str();
}

// The number conventions of a German desktop: decimal comma, grouped thousands.
struct CommaDecimal : std::numpunct<char> {
    // Decimal comma, with a dot between groups of three digits.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(SerializeFieldForms, NumbersIgnoreTheLocale)
{
    // The locale is installed globally as well as on the streams, so neither route can change the
    // digits.
    const std::locale comma(std::locale::classic(), new CommaDecimal);
    const std::locale previous = std::locale::global(comma);
    std::ostringstream out;
    out.imbue(comma);
    Serialize::writeDouble(0.8, out);
    Serialize::writeInt(12345, out);
    Serialize::writeDoubleVector({1234.5678}, out);
    // No comma and no thousands separator appear: 12345 stays 12345, and the vector is written as
    // its count 1 and then its value.
    EXPECT_EQ("0.8 12345 1 1234.5678 ", out.str());
    std::istringstream in(out.str());
    in.imbue(comma);
    EXPECT_DOUBLE_EQ(0.8, Serialize::readDouble(in));
    EXPECT_EQ(12345, Serialize::readInt(in));
    std::vector<double> values;
    Serialize::readDoubleVector(values, in);
    EXPECT_EQ(std::vector<double>{1234.5678}, values);
    EXPECT_FALSE(in.fail());
    // Restored even when an expectation above fails, because EXPECT does not stop the test.
    std::locale::global(previous);
}

TEST(SerializeFieldForms, ANonFiniteDoubleIsWrittenAsZeroWithAnError)
{
    CapturingLog log;
    const std::string text = written([](std::ostream& o) {
        Serialize::writeDouble(std::numeric_limits<double>::quiet_NaN(), o);
        Serialize::writeDouble(-std::numeric_limits<double>::infinity(), o);
    });
    // Both NaN and -infinity are written as "0", and an error is logged for them.
    EXPECT_EQ("0 0 ", text);
    EXPECT_TRUE(log.hasErrors());
}

TEST(SerializeFieldForms, DamagedItemsFailTheStreamWithoutHugeAllocations)
{
    struct Case {
        const char* text;
        // Selects the read that the switch below performs on the text.
        int which;   // 0 int, 1 double, 2 string, 3 vector, 4 bool
    };
    const Case cases[] = {
        {"nan ", 1},
        {"inf ", 1},
        {"1e999 ", 1},
        {"12abc ", 0},
        {"99999999999 ", 0},
        {"", 0},
        {"2147483647 short ", 2},
        {"2000000000 1 2 3 ", 3},
        {"3 1 2 ", 3},
        {"yes ", 4},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::vector<double> values;
        switch (c.which) {
        case 0: Serialize::readInt(in); break;
        case 1: Serialize::readDouble(in); break;
        case 2: EXPECT_EQ("", Serialize::readString(in)); break;
        case 3: Serialize::readDoubleVector(values, in); break;
        case 4: Serialize::readBool(in); break;
        }
        EXPECT_TRUE(in.fail()) << c.text;
        // The check applies to every case. Cases that read no vector leave it empty.
        EXPECT_LE(values.size(), 3u) << c.text;
    }
}

TEST(SerializeFieldForms, NegativeCountsAndLengthsReadAsEmpty)
{
    // A count of -4 and a string length of -2 are read as empty without failing the stream. The
    // rest of the text is left unread.
    std::istringstream in("-4 -2  x ");
    std::vector<double> values{1.0};
    Serialize::readDoubleVector(values, in);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ("", Serialize::readString(in));
    EXPECT_FALSE(in.fail());
}

TEST(SerializeFieldForms, ReadRefSkipsNoWhiteSpaceAndResolvesThroughTheLoadMap)
{
    struct Dummy : Serializable {
        void serialize(std::ostream&) const override {}
        void serialize(std::istream&) override {}
    } dummy;
    // loadMap is global, so it is cleared before and after to keep other tests from seeing this
    // entry.
    loadMap.clear();
    loadMap[3] = &dummy;
    std::istringstream in("3 7 -1 ");
    EXPECT_EQ(&dummy, Serialize::readRef(in));
    // After a reference is read, the blank that follows it is still in the stream.
    EXPECT_EQ(' ', in.peek());
    // An id missing from loadMap reads as null; -1 reads as null as well.
    EXPECT_EQ(nullptr, Serialize::readRef(in));   // no object 7
    EXPECT_EQ(nullptr, Serialize::readRef(in));
    loadMap.clear();
}

// A node of a small object graph: registers itself, then its children, unless
// told to forget one (a class with a faulty registration). Values, when it has
// some, follow the children.
struct Node : Serializable {
    // Written in order as references, so each child's id appears in its parent's record.
    std::vector<const Node*> children;
    // A child that the registration pass skips, to check how saving copes with an object it never
    // registered.
    const Node* forgotten = nullptr;
    std::vector<double> values;

    void serialize(std::ostream& out) const override
    {
        // Registration pass: a node registered before returns at once, so shared nodes are visited
        // only once.
        if (!Serialize::savePhase) {
            if (Serialize::isRegistered(this))
                return;
            Serialize::registerObject(this);
            for (const Node* child : children)
                if (child != forgotten)
                    child->serialize(out);
            return;
        }
        // Save pass: the header with the id, then the child count, one reference per child and the
        // values if there are any.
        Serialize::writeHeader(this, "MidiSegment", out);
        Serialize::writeInt(static_cast<int>(children.size()), out);
        for (const Node* child : children)
            Serialize::writeRef(child, out);
        if (!values.empty())
            Serialize::writeDoubleVector(values, out);
        out << '\n';
    }
    void serialize(std::istream&) override {}
};

std::string save(const Node& root)
{
    // Clears earlier ids so numbering restarts at 0, and sets the registration pass before the
    // root is walked.
    oidMap.clear();
    Serialize::savePhase = false;
    std::ostringstream out;
    root.serialize(out);
    // Writes the records of all registered objects. The expected texts below show them in id
    // order.
    Serialize::saveMap(out);
    return out.str();
}

TEST(SerializeSave, AnObjectReachedTwiceIsWrittenOnceAndKeepsItsFirstId)
{
    Node shared, left, right, root;
    left.children = {&shared};
    right.children = {&shared};
    root.children = {&left, &right};
    // Depth first, pre-order: root 0, left 1, shared 2, right 3.
    EXPECT_EQ("MidiSegment 0 2 1 3 \n"
              "MidiSegment 1 1 2 \n"
              "MidiSegment 2 0 \n"
              "MidiSegment 3 1 2 \n",
              save(root));
}

TEST(SerializeSave, AnObjectTheRegistrationMissedGetsTheNextIdAndItsRecord)
{
    CapturingLog log;
    Node missed, child, root;
    root.children = {&child, &missed};
    root.forgotten = &missed;
    const std::string text = save(root);
    // The missed node still gets the next id, 2, and its own record after the others. An error is
    // logged, but it is not the "not found id" one.
    EXPECT_EQ("MidiSegment 0 2 1 2 \n"
              "MidiSegment 1 0 \n"
              "MidiSegment 2 0 \n",
              text);
    EXPECT_TRUE(log.hasErrors());
    EXPECT_FALSE(log.contains("not found id", wxLOG_Error));
}

// A model full of values that are not numbers (an analysis gone wrong) gives
// one error for the save, with the count, not one per value.
TEST(SerializeSave, ValuesThatAreNotNumbersAreReportedOncePerSave)
{
    CapturingLog log;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Node child, root;
    root.children = {&child};
    root.values = {-inf};
    // Three non-numbers here and the -infinity of the root make 4, and each one is written as 0.
    child.values = {nan, 1.5, inf, nan};
    EXPECT_EQ("MidiSegment 0 1 1 1 0 \n"
              "MidiSegment 1 0 4 0 1.5 0 0 \n",
              save(root));
    std::vector<std::string> errors;
    for (const CapturingLog::Entry& entry : log.entries())
        if (entry.level <= wxLOG_Error)
            errors.push_back(entry.text);
    // The whole save produces a single error carrying the count, not four.
    EXPECT_EQ(errors, std::vector<std::string>{
                          "Serialize::writeDouble: a value that is not a number was saved as 0. (4 times)"});
}

TEST(SerializeSave, SavingTenThousandObjectsWritesThemInIdOrder)
{
    // A chain of 10000 nodes plus the root gives 10001 records, and registration recurses once for
    // each link.
    std::vector<Node> nodes(10000);
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i)
        nodes[i].children = {&nodes[i + 1]};
    Node root;
    root.children = {&nodes[0]};
    const std::string text = save(root);
    std::istringstream in(text);
    std::string token;
    int id = 0;
    int expected = 0;
    while (in >> token >> id) {
        EXPECT_EQ(expected++, id);
        // Only the header token and id of each record are checked; the rest of the line is
        // skipped.
        Serialize::skipLine(in);
    }
    EXPECT_EQ(10001, expected);
}

TEST(SerializeFactories, OnlyTheTokensOfTheFileFormatAreAccepted)
{
    CapturingLog log;
    // The file format accepts exactly 21 tokens.
    EXPECT_EQ(21u, Serialize::knownTokens().size());
    EXPECT_EQ("Saliance2Visualisation", Serialize::knownTokens()[19]);
    // An unknown token is refused with an error. Both refusals return false and leave the
    // factories unchanged.
    EXPECT_FALSE(Serialize::setFactory("Bogus", nullptr));
    EXPECT_FALSE(Serialize::setFactory("midiTrack", nullptr));
    EXPECT_TRUE(log.hasErrors());
}

} // namespace
