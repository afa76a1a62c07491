#include "model/Serialize.h"

#include "model/AtomicFile.h"
#include "model/Project.h"
#include "model/RepeatedError.h"
#include "model/Serializable.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>
#include <set>

std::map<const Serializable*, int> oidMap;
std::map<int, Serializable*> loadMap;

// Restores the current-project pointer after a refused load discarded the
// project it built (see Project.h).
class ProjectFileAccess {
public:
    static void setCurrent(Project* project) { Project::current = project; }
};

namespace Serialize {

bool savePhase = false;

namespace {

// While saveMap writes, the values that could not be written are counted
// here and reported once when it ends, not once per value.
std::size_t* nonFiniteWritten = nullptr;

wxString nonFiniteMessage()
{
    return _("Serialize::writeDouble: a value that is not a number was saved as 0.");
}

// Numbers are formatted and parsed with <charconv>, which ignores the global
// and the stream's locale: a file written under a comma-decimal locale must
// read back anywhere.

bool isSpace(int c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
}

void skipWhiteSpace(std::istream& in)
{
    if (!in.good())
        return;
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sgetc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return;
        }
        if (!isSpace(c))
            return;
        buffer->sbumpc();
    }
}

// Longest number or word item that a valid file holds, with room to spare; a
// longer item is damage, and reading it stops there instead of growing a string.
constexpr std::size_t maxItemLength = 64;

// Skips white space, then takes the item up to the next white space (not
// consumed). Fails the stream when there is no item or it is too long.
std::size_t readItem(std::istream& in, char (&item)[maxItemLength + 1])
{
    skipWhiteSpace(in);
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return 0;
    }
    std::streambuf* buffer = in.rdbuf();
    std::size_t length = 0;
    for (;;) {
        const int c = buffer->sgetc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        if (isSpace(c))
            break;
        if (length == maxItemLength) {
            in.setstate(std::ios::failbit);
            return 0;
        }
        item[length++] = static_cast<char>(c);
        buffer->sbumpc();
    }
    item[length] = '\0';
    if (length == 0)
        in.setstate(std::ios::failbit);
    return length;
}

// Reads an int without skipping the white space after it.
bool readRawInt(std::istream& in, long long& value)
{
    char item[maxItemLength + 1];
    const std::size_t length = readItem(in, item);
    if (length == 0)
        return false;
    const auto [end, error] = std::from_chars(item, item + length, value);
    if (error != std::errc() || end != item + length) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

bool readRawInt(std::istream& in, int& value)
{
    long long wide = 0;
    if (!readRawInt(in, wide))
        return false;
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    value = static_cast<int>(wide);
    return true;
}

// Bytes between the read position and the end of the stream, or -1 when the
// stream cannot tell.
long long bytesLeft(std::istream& in)
{
    std::streambuf* buffer = in.rdbuf();
    const std::streampos here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1))
        return -1;
    const std::streampos end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
    buffer->pubseekpos(here, std::ios::in);
    if (end == std::streampos(-1))
        return -1;
    return static_cast<long long>(end - here);
}

std::ostream& writeItem(const char* first, const char* last, std::ostream& out)
{
    out.write(first, last - first);
    out.put(' ');
    return out;
}

wxString fromBytes(const std::string& text)
{
    wxString converted = wxString::FromUTF8(text);
    if (converted.empty() && !text.empty())
        converted = wxString::From8BitData(text.data(), text.size());
    return converted;
}

// Load state of the one load that runs at a time.
std::string damage;
// The record whose load operation or owner check runs, as the messages name
// it ("the \"MeterGrid\" record 10"); empty between records.
std::string currentRecord;
Project* currentBeforeLoad = nullptr;
std::string lastLoadError;
std::string saveFailureText;

// Writing-pass index: id -> objects with that id, in oidMap's key order.
// Objects registered while saveMap runs are added to it by registerObject.
std::map<int, std::vector<const Serializable*>>* writeIndex = nullptr;

const std::vector<std::string> tokens = {
    "Project", "RulerTrack", "MidiTrack", "AudioTrack", "RulerVis", "RulerTrackLabel",
    "MidiTrackEditor", "MidiTrackLabel", "MidiDataTrack", "AudioDataTrack", "AudioTrackEditor",
    "AudioSegment", "AudioLibObject", "AudioTrackLabel", "MeterGrid", "NoteGrid", "MidiSegment",
    "Drumtrans", "BandAccents", "Saliance2Visualisation", "YinVis",
};

std::map<std::string, Factory>& factories()
{
    static std::map<std::string, Factory> table;
    return table;
}

} // namespace

std::ostream& writeInt(int value, std::ostream& out)
{
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return writeItem(text, result.ptr, out);
}

std::ostream& writeBool(bool value, std::ostream& out)
{
    out.setf(std::ios::boolalpha);
    out << (value ? "true" : "false");
    out.put(' ');
    return out;
}

namespace {

// The fewest significant digits that read back as the same value, laid out
// as %g lays them out with its precision raised to that many digits and never
// below 6: a value of 6 digits or fewer is written as files have always held
// it ("60", "0.8", "1e-05", "1e+06"), a longer one in full ("3599.928",
// "1234567"). The digits are those of the value's own type, so a float's
// 0.8 stays 0.8 rather than the digits of its widened double.
template <typename Number>
std::ostream& writeShortest(Number value, std::ostream& out)
{
    if (!std::isfinite(value)) {
        // "nan" and "inf" cannot be read back; 0 keeps the file loadable.
        if (nonFiniteWritten)
            ++*nonFiniteWritten;
        else
            wxLogError("%s", nonFiniteMessage());
        value = 0;
    }
    // Shortest round trip in scientific form: "-d.ddde+XX".
    char scientific[48];
    const char* const scientificEnd =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    const char* const mark = std::find(static_cast<const char*>(scientific), scientificEnd, 'e');
    int exponent = 0;
    std::from_chars(mark + 1 + (mark[1] == '+'), scientificEnd, exponent);
    char digits[32];
    std::size_t count = 0;
    const bool negative = scientific[0] == '-';
    for (const char* c = scientific + negative; c != mark; ++c)
        if (*c != '.')
            digits[count++] = *c;
    const int precision = std::max(6, static_cast<int>(count));
    if (exponent < -4 || exponent >= precision)
        return writeItem(scientific, scientificEnd, out);

    char text[48];
    char* end = text;
    if (negative)
        *end++ = '-';
    if (exponent < 0) {
        *end++ = '0';
        *end++ = '.';
        end = std::fill_n(end, -exponent - 1, '0');
        end = std::copy(digits, digits + count, end);
    } else {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (count <= whole) {
            end = std::copy(digits, digits + count, end);
            end = std::fill_n(end, whole - count, '0');
        } else {
            end = std::copy(digits, digits + whole, end);
            *end++ = '.';
            end = std::copy(digits + whole, digits + count, end);
        }
    }
    return writeItem(text, end, out);
}

} // namespace

std::ostream& writeDouble(double value, std::ostream& out)
{
    return writeShortest(value, out);
}

std::ostream& writeFloat(float value, std::ostream& out)
{
    return writeShortest(value, out);
}

std::ostream& writeString(const std::string& value, std::ostream& out)
{
    writeInt(static_cast<int>(value.size()), out);
    out.write(value.data(), static_cast<std::streamsize>(value.size()));
    out.put(' ');
    return out;
}

std::ostream& writeDoubleVector(const std::vector<double>& values, std::ostream& out)
{
    writeInt(static_cast<int>(values.size()), out);
    for (double value : values)
        writeDouble(value, out);
    return out;
}

namespace {

int idForWriting(const Serializable* object)
{
    const auto found = oidMap.find(object);
    if (found != oidMap.end())
        return found->second;
    // A class whose registration skipped an object it refers to. Giving the
    // object the next id (rather than 0, the project's) keeps the file
    // loadable: saveMap still reaches the new id and writes its record.
    registerObject(object);
    const int id = oidMap[object];
    wxLogError(_("Serialize: object %p was not registered before saving; it gets id %i."),
               static_cast<const void*>(object), id);
    return id;
}

} // namespace

std::ostream& writeRef(const Serializable* object, std::ostream& out)
{
    if (!object) {
        out.write("-1 ", 3);
        return out;
    }
    return writeInt(idForWriting(object), out);
}

std::ostream& writeHeader(const Serializable* object, const std::string& token, std::ostream& out)
{
    out.write(token.data(), static_cast<std::streamsize>(token.size()));
    out.put(' ');
    return writeInt(idForWriting(object), out);
}

int readInt(std::istream& in)
{
    int value = 0;
    readRawInt(in, value);
    skipWhiteSpace(in);
    return value;
}

bool readBool(std::istream& in)
{
    in.setf(std::ios::boolalpha);
    char item[maxItemLength + 1];
    const std::size_t length = readItem(in, item);
    bool value = false;
    if (length == 4 && std::equal(item, item + 4, "true"))
        value = true;
    else if (!(length == 5 && std::equal(item, item + 5, "false")))
        in.setstate(std::ios::failbit);
    skipWhiteSpace(in);
    return value;
}

namespace {

template <typename Number>
Number readNumber(std::istream& in)
{
    char item[maxItemLength + 1];
    const std::size_t length = readItem(in, item);
    Number value = 0;
    if (length > 0) {
        const auto [end, error] = std::from_chars(item, item + length, value);
        // from_chars accepts "nan" and "inf", which no valid file holds.
        if (error != std::errc() || end != item + length || !std::isfinite(value)) {
            in.setstate(std::ios::failbit);
            value = 0;
        }
    }
    skipWhiteSpace(in);
    return value;
}

} // namespace

double readDouble(std::istream& in)
{
    return readNumber<double>(in);
}

float readFloat(std::istream& in)
{
    return readNumber<float>(in);
}

std::string readString(std::istream& in)
{
    int length = 0;
    if (!readRawInt(in, length))
        return std::string();
    in.rdbuf()->sbumpc(); // the one blank between the length and the bytes
    std::string value;
    if (length > 0) {
        const long long left = bytesLeft(in);
        if (left >= 0 && length > left) {
            in.setstate(std::ios::failbit);
            return std::string();
        }
        value.resize(static_cast<std::size_t>(length));
        if (in.rdbuf()->sgetn(value.data(), length) != length) {
            in.setstate(std::ios::failbit | std::ios::eofbit);
            return std::string();
        }
    }
    skipWhiteSpace(in);
    return value;
}

std::istream& readDoubleVector(std::vector<double>& values, std::istream& in)
{
    int count = 0;
    if (!readRawInt(in, count))
        return in;
    skipWhiteSpace(in);
    if (count < 0)
        count = 0;
    // Every element takes at least two bytes ("0 "): a larger count cannot be
    // in the file, so it must not allocate.
    const long long left = bytesLeft(in);
    if (left >= 0 && count > left / 2) {
        in.setstate(std::ios::failbit);
        return in;
    }
    values.resize(static_cast<std::size_t>(count));
    for (double& value : values) {
        value = readDouble(in);
        if (in.fail())
            break;
    }
    return in;
}

Serializable* readRef(std::istream& in)
{
    int id = -1;
    if (!readRawInt(in, id) || id == -1)
        return nullptr;
    const auto found = loadMap.find(id);
    return found == loadMap.end() ? nullptr : found->second;
}

Serializable* readOptionalRef(std::istream& in, const std::string& what)
{
    int id = -1;
    if (!readRawInt(in, id) || id == -1)
        return nullptr;
    const auto found = loadMap.find(id);
    if (found != loadMap.end())
        return found->second;
    reportDamage(what + " is " + std::to_string(id) + ", an id that no record of the file has");
    return nullptr;
}

Serializable* enterCreated(Serializable* object, std::istream& in)
{
    int id = 0;
    if (readRawInt(in, id))
        loadMap[id] = object;
    skipLine(in);
    return object;
}

void skipLine(std::istream& in)
{
    if (!in.good())
        return;
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return;
        }
        if (c == '\n')
            return;
    }
}

bool atLineEnd(std::istream& in)
{
    if (in.fail())
        return false;
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sgetc();
        if (c == std::char_traits<char>::eof() || c == '\n')
            return true;
        if (!isSpace(c))
            return false;
        buffer->sbumpc();
    }
}

void registerObject(const Serializable* object)
{
    const int id = static_cast<int>(oidMap.size());
    if (!oidMap.emplace(object, id).second)
        return;
    if (writeIndex)
        (*writeIndex)[id].push_back(object);
}

bool isRegistered(const Serializable* object)
{
    return oidMap.count(object) != 0;
}

void saveMap(std::ostream& out)
{
    savePhase = true;
    wxLogMessage(_("Serialize::saveMap starting. oidMap.size() = %i"), static_cast<int>(oidMap.size()));

    // One walk in id order. Objects that share an id (only possible when a
    // caller filled oidMap by hand) are written in the map's key order, and
    // objects registered during the walk extend it, as the size is read again
    // for every id.
    std::map<int, std::vector<const Serializable*>> byId;
    for (const auto& [object, id] : oidMap)
        byId[id].push_back(object);
    writeIndex = &byId;
    std::size_t nonFinite = 0;
    nonFiniteWritten = &nonFinite;
    struct ClearIndex {
        ~ClearIndex()
        {
            writeIndex = nullptr;
            nonFiniteWritten = nullptr;
        }
    } clearIndex;

    for (int id = 0; id != static_cast<int>(oidMap.size()); ++id) {
        const auto found = byId.find(id);
        if (found == byId.end() || found->second.empty()) {
            wxLogError(_("Serialize::saveMap error, not found id %i"), id);
            continue;
        }
        // Indexed: writing may register objects, which adds to byId.
        for (std::size_t i = 0; i < found->second.size(); ++i) {
            const Serializable* object = found->second[i];
            object->serialize(out);
            wxLogVerbose(_("Serialize::saveMap oid=%i <-> object=%p done, mapsize now %i"), id,
                         static_cast<const void*>(object), static_cast<int>(oidMap.size()));
        }
    }
    logRepeatedError(nonFiniteMessage(), nonFinite);
}

void reportDamage(const std::string& what)
{
    const std::string named = currentRecord.empty() ? what : what + " (" + currentRecord + ")";
    wxLogMessage("Serialize: damaged record: %s", fromBytes(named));
    if (damage.empty())
        damage = named;
}

const std::string& loadError()
{
    return lastLoadError;
}

void discardLoadedObjects()
{
    // Descending ids: an object is registered before the objects it refers to,
    // so what a holder holds goes first and can unlink itself from the holder.
    const std::map<int, Serializable*> objects = std::move(loadMap);
    loadMap.clear();
    // A factory that entered its object under a second id must not get it
    // freed twice.
    std::set<Serializable*> discarded;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (it->second && discarded.insert(it->second).second)
            it->second->discardAfterFailedLoad();
    // A loaded project made itself the current project; the one before it is
    // current again.
    ProjectFileAccess::setCurrent(currentBeforeLoad);
}

std::vector<const Serializable*> reachableFrom(const std::vector<const Serializable*>& roots)
{
    oidMap.clear();
    savePhase = false;
    std::ostream nowhere(nullptr);   // the registration pass writes nothing
    for (const Serializable* root : roots)
        if (root)
            root->serialize(nowhere);
    std::vector<const Serializable*> reached;
    reached.reserve(oidMap.size());
    for (const auto& entry : oidMap)
        reached.push_back(entry.first);
    oidMap.clear();
    return reached;
}

void freeUnreached(const std::vector<const Serializable*>& reached)
{
    const std::set<const Serializable*> keep(reached.begin(), reached.end());
    std::set<Serializable*> discarded;
    for (auto it = loadMap.rbegin(); it != loadMap.rend(); ++it) {
        Serializable* object = it->second;
        if (!object || keep.count(object) != 0 || !discarded.insert(object).second)
            continue;
        wxLogMessage("Serialize::load: record %i is not used by the project; freed.", it->first);
        object->discardAfterFailedLoad();
    }
    for (auto it = loadMap.begin(); it != loadMap.end();)
        it = discarded.count(it->second) != 0 ? loadMap.erase(it) : std::next(it);
}

void reportSaveFailure(const std::string& what)
{
    wxLogMessage("Serialize: save incomplete: %s", fromBytes(what));
    if (saveFailureText.empty())
        saveFailureText = what;
}

const std::string& saveFailure()
{
    return saveFailureText;
}

void clearSaveFailure()
{
    saveFailureText.clear();
    discardSideFiles();
}

namespace {

struct PendingSideFile {
    std::unique_ptr<AtomicFile> file;
    std::function<void()> committed;
};

std::vector<PendingSideFile>& pendingSideFiles()
{
    static std::vector<PendingSideFile> pending;
    return pending;
}

} // namespace

void addSideFile(std::unique_ptr<AtomicFile> file, std::function<void()> committed)
{
    pendingSideFiles().push_back({std::move(file), std::move(committed)});
}

bool finishSideFiles()
{
    for (PendingSideFile& pending : pendingSideFiles()) {
        if (!pending.file->finish()) {
            reportSaveFailure("cannot write the audio data file " + pending.file->target() + ": " +
                              pending.file->error());
            return false;
        }
    }
    return true;
}

bool commitSideFiles()
{
    bool all = true;
    for (PendingSideFile& pending : pendingSideFiles()) {
        if (!pending.file->commit()) {
            reportSaveFailure("cannot put the audio data file " + pending.file->target() + " in place: " +
                              pending.file->error());
            all = false;
            continue;
        }
        if (pending.committed)
            pending.committed();
    }
    pendingSideFiles().clear();
    return all;
}

void discardSideFiles()
{
    // Destroying an uncommitted AtomicFile removes its temporary.
    pendingSideFiles().clear();
}

bool setFactory(const std::string& token, Factory create)
{
    if (std::find(tokens.begin(), tokens.end(), token) == tokens.end()) {
        wxLogError("Serialize::setFactory: \"%s\" is not a class token of the project file.",
                   fromBytes(token));
        return false;
    }
    factories()[token] = create;
    return true;
}

Factory getFactory(const std::string& token)
{
    const auto found = factories().find(token);
    return found == factories().end() ? nullptr : found->second;
}

const std::vector<std::string>& knownTokens()
{
    return tokens;
}

namespace {

// One record as the first pass found it.
struct RecordStart {
    int id;
    std::streampos position;   // of the class token
    std::string token;
    Serializable* object;      // null for a record no factory builds
};

std::string recordName(const RecordStart& record)
{
    return "\"" + record.token + "\" record " + std::to_string(record.id);
}

// Reads the first word of a line (white space before it on the same line is
// passed over); empty at a blank line or the end of the stream.
std::string readLineStartWord(std::istream& in)
{
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sgetc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return std::string();
        }
        if (c == '\n' || !isSpace(c))
            break;
        buffer->sbumpc();
    }
    std::string word;
    for (;;) {
        const int c = buffer->sgetc();
        if (c == std::char_traits<char>::eof() || isSpace(c))
            break;
        if (word.size() == maxItemLength)
            return std::string();
        word.push_back(static_cast<char>(c));
        buffer->sbumpc();
    }
    return word;
}

class LoadFailed : public std::exception {};

void fail(const std::string& why)
{
    if (damage.empty())
        damage = why;
    throw LoadFailed();
}

// Stretches of the file that a load operation read as one record's fields: a
// line start inside one belongs to a string that spans lines, whatever it holds.
struct Stretch {
    std::streampos from, to;
};

// A record whose fields reached past the start of the next record the first
// pass found: that "record" was text inside a string.
struct Overrun {
    Stretch stretch;
    std::string record;
};

bool insideRecord(std::streampos position, const std::vector<Stretch>& stretches)
{
    for (const Stretch& stretch : stretches)
        if (stretch.from < position && position < stretch.to)
            return true;
    return false;
}

// The first pass: builds an object for every record. A record starts a line,
// its token followed by an id one above the previous record's (ids are written
// 0, 1, 2, ...). Anything else on a line start belongs to a string of the
// previous record that spans lines, and is passed over. Returns the position
// just after the closing record's token.
std::streampos createObjects(std::istream& in, std::vector<RecordStart>& records,
                             const std::vector<Stretch>& strings)
{
    int previousId = -1;
    while (true) {
        const std::streampos lineStart = in.tellg();
        const bool inString = insideRecord(lineStart, strings);
        const std::string word = inString ? std::string() : readLineStartWord(in);
        if (in.eof() && word.empty())
            fail("the file ends before its closing record \"MainFrame\"");
        if (word == "MainFrame")
            return in.tellg();
        if (!word.empty()) {
            const std::streampos afterWord = in.tellg();
            int id = 0;
            const bool hasId = readRawInt(in, id);
            in.clear();
            if (hasId && id == previousId + 1) {
                RecordStart record{id, lineStart, word, nullptr};
                if (id == 0 && word != "Project")
                    fail("the file does not begin with a project record");
                if (const Factory create = getFactory(word)) {
                    in.seekg(afterWord);
                    record.object = create(in);
                    in.clear();
                    if (record.object)
                        loadMap[id] = record.object;
                } else if (std::find(tokens.begin(), tokens.end(), word) != tokens.end()) {
                    wxLogMessage("Serialize::load: no loader for \"%s\" records in this program; "
                                 "record %i skipped.", fromBytes(word), id);
                } else {
                    wxLogMessage(_("Serialize::load unidentified object found"));
                }
                records.push_back(record);
                previousId = id;
            }
        }
        in.clear();
        in.seekg(lineStart);
        skipLine(in);
        if (in.eof())
            fail("the file ends before its closing record \"MainFrame\"");
    }
}

// Whether anything but white space lies between where a load operation
// stopped reading and where the next record starts. Every item of a record is
// one of its fields, so what is left over is damage: a string length shorter
// than the string leaves the string's rest (and would read back a name that
// is not the record's).
bool holdsMore(std::istream& in, std::streampos reached, std::streampos end)
{
    if (reached == std::streampos(-1))
        return false;
    in.seekg(reached);
    skipWhiteSpace(in);
    in.clear();
    const std::streampos after = in.tellg();
    return after != std::streampos(-1) && after < end;
}

// The second pass: every object reads its own record, which must end where the
// next one starts. A load operation that fails the stream makes the file
// damaged; one that reads past the next record's start throws Overrun.
void readObjects(std::istream& in, const std::vector<RecordStart>& records, std::streampos closingStart)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RecordStart& record = records[i];
        if (!record.object)
            continue;
        in.clear();
        in.seekg(record.position);
        char item[maxItemLength + 1];
        readItem(in, item);
        int id = 0;
        readRawInt(in, id);
        currentRecord = "the " + recordName(record);
        record.object->serialize(in);
        currentRecord.clear();
        const bool failed = in.fail();
        in.clear();
        const std::streampos end = i + 1 < records.size() ? records[i + 1].position : closingStart;
        const std::streampos reached = in.tellg();
        if (reached > end && reached != std::streampos(-1))
            throw Overrun{{record.position, reached}, recordName(record)};
        if (failed && damage.empty())
            damage = "the " + recordName(record) + " cannot be read";
        else if (damage.empty() && holdsMore(in, reached, end))
            damage = "the " + recordName(record) + " holds more than its fields";
    }
}

// Once every record is read: each object checks what its record names
// against who holds it, whatever order the records came in.
void checkOwners(const std::vector<RecordStart>& records)
{
    for (const RecordStart& record : records) {
        if (!record.object)
            continue;
        currentRecord = "the " + recordName(record);
        record.object->checkOwners();
        currentRecord.clear();
    }
}

// A line start inside a string can pass for a record only where its token and
// id fit the sequence; each retry learns one more string and passes over its
// line starts. Valid files need a retry only when a string holds such a line.
constexpr int maxLoadRetries = 8;

} // namespace

Project* load(std::istream& in)
{
    damage.clear();
    lastLoadError.clear();
    loadMap.clear();
    currentBeforeLoad = Project::getCurrent();
    Project* project = nullptr;
    try {
        if (!in.good())
            fail("the file cannot be read");
        const std::streampos start = in.tellg();
        std::vector<Stretch> strings;
        std::streampos closingEnd;
        std::vector<RecordStart> records;
        for (int attempt = 0;; ++attempt) {
            records.clear();
            closingEnd = createObjects(in, records, strings);
            const std::streampos closingStart = closingEnd - std::streamoff(9); // "MainFrame"
            wxLogMessage(_("Serialize::load first pass ok."));
            try {
                readObjects(in, records, closingStart);
                break;
            } catch (const Overrun& overrun) {
                if (attempt == maxLoadRetries)
                    fail("the " + overrun.record + " runs into the next record");
                wxLogMessage("Serialize::load: a string of the %s spans lines; reading again.",
                             fromBytes(overrun.record));
                strings.push_back(overrun.stretch);
                discardLoadedObjects();
                damage.clear();
                in.clear();
                in.seekg(start);
            }
        }
        wxLogMessage(_("Serialize::load second pass ok."));
        if (!damage.empty())
            fail(damage);
        checkOwners(records);
        if (!damage.empty())
            fail(damage);

        const auto first = loadMap.find(0);
        project = first == loadMap.end() ? nullptr : dynamic_cast<Project*>(first->second);
        if (!project)
            fail("the file holds no project");
        for (const auto& entry : loadMap)
            if (entry.second != project && dynamic_cast<Project*>(entry.second))
                fail("the file holds more than one project");
        in.clear();
        in.seekg(closingEnd);
        if (in.fail())
            fail("the file cannot be read");
        return project;
    } catch (const LoadFailed&) {
    } catch (const std::exception& error) {
        if (damage.empty())
            damage = std::string("loading failed: ") + error.what();
    } catch (...) {
        if (damage.empty())
            damage = "loading failed";
    }
    currentRecord.clear();
    lastLoadError = damage.empty() ? std::string("the file is damaged") : damage;
    discardLoadedObjects();
    in.setstate(std::ios::failbit);
    return nullptr;
}

} // namespace Serialize
