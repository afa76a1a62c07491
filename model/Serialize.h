#pragma once
// The object-id serializer of the project file.
//
// A project file is line oriented: one record per object in id order 0, 1, 2,
// ... (the project is 0), each "Token id field field ... \n" where every item,
// the token included, is followed by exactly one blank, and references to other
// objects are written as their ids (-1 for none). The main window's closing
// record "MainFrame <rows> <ref> ... \n" ends the file.
//
// Saving runs two passes: a registration pass that gives every reachable object
// an id (each object before the objects it refers to, depth first) and a
// writing pass (Serialize::saveMap) that writes the records in id order.
// Loading runs two passes too: the first builds an empty object for every
// record through the load factory of its class token, the second lets every
// object read its own record, references resolved through loadMap.
//
// Numbers are written and read in the classic "C" locale whatever the global
// locale is; strings are byte strings (UTF-8) with byte lengths. The maps and
// the pass flag are global and serve one save or load at a time, on the GUI
// thread only.

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AtomicFile;
class Serializable;
class Project;

// Object -> id, filled by the registration pass; cleared before each save.
extern std::map<const Serializable*, int> oidMap;
// Id -> object, filled by the first load pass; cleared at the start of each load.
extern std::map<int, Serializable*> loadMap;

namespace Serialize {

// false: registration pass; true: writing pass (from saveMap on).
extern bool savePhase;

// Writers: value first, stream second; each writes its item and one blank.
std::ostream& writeInt(int value, std::ostream& out);
std::ostream& writeBool(bool value, std::ostream& out);
// The fewest digits that read back as the same value, in the %g layout with
// at least 6 digits of precision: "60", "0.8", "1e-05", "1e+06", "3599.928",
// "1234567". A value read from a file is written again as it stood. A value
// that is not finite is written as 0 and logged as an error.
std::ostream& writeDouble(double value, std::ostream& out);
// As writeDouble, with the fewest digits that read back as the same float:
// 0.8f is written 0.8, not as its widened double. Read back with readFloat.
std::ostream& writeFloat(float value, std::ostream& out);
// A float given to writeDouble would be written with the digits of its
// widened double (0.800000011920929).
std::ostream& writeDouble(float value, std::ostream& out) = delete;
// Length in bytes, one blank, the bytes, one blank.
std::ostream& writeString(const std::string& value, std::ostream& out);
std::ostream& writeDoubleVector(const std::vector<double>& values, std::ostream& out);
// The object's id, or -1 for null. An object that the registration pass
// missed is registered now with the next id (and logged as an error), so that
// saveMap still writes its record.
std::ostream& writeRef(const Serializable* object, std::ostream& out);
// The class token, one blank, the object's id, one blank.
std::ostream& writeHeader(const Serializable* object, const std::string& token, std::ostream& out);

// Readers: each reads one item of its form and skips the white space after it
// (readRef skips none). Counts and string lengths larger than what is left of
// the stream put the stream in its failed state instead of allocating.
int readInt(std::istream& in);
bool readBool(std::istream& in);
double readDouble(std::istream& in);
// A float parsed as a float: parsing as a double and narrowing it rounds
// twice, which turns a few floats' shortest digits into a neighbouring float.
// A number beyond the float's range fails the stream.
float readFloat(std::istream& in);
std::string readString(std::istream& in);
// Resizes values to the count read (existing elements kept, new ones 0.0) and
// overwrites each element with the next double. A negative count reads as 0.
std::istream& readDoubleVector(std::vector<double>& values, std::istream& in);
// -1 gives null; another id gives the object loadMap holds for it, or null.
Serializable* readRef(std::istream& in);
// For a reference that may be none (-1): as readRef, but an id that names no
// object of the file is damage (reportDamage, with what names the reference
// and the id), for the next save would drop the link without a word.
Serializable* readOptionalRef(std::istream& in, const std::string& what);
// Discards everything up to and including the next line feed.
void skipLine(std::istream& in);
// Passes over the blanks before the next line feed; true when the line feed
// or the end of the stream follows them.
bool atLineEnd(std::istream& in);

// Enters an object not yet in oidMap with the next id (the map's size).
// Callers test that the object is not yet registered.
void registerObject(const Serializable* object);
// True when the object is in oidMap.
bool isRegistered(const Serializable* object);

// --- The record helper -------------------------------------------------------
//
// Every saved class writes its save operation and load factory through these
// two, so that the passes stay alike in all of them:
//
//     void Foo::serialize(std::ostream& out) const
//     {
//         if (!Serialize::beginRecord(this, "Foo", out, [&] { Serialize::saveEach(out, bar, baz); }))
//             return;
//         Serialize::writeRef(bar, out);
//         ...
//         out << '\n';
//     }
//
//     Serializable* Foo::create(std::istream& in) { return Serialize::enterCreated(new Foo, in); }

// The frame of a save operation. Registration pass: an object not yet
// registered is registered, then saveReferred() runs the save operation of
// every object its record refers to that is saved with it; returns false, as
// does an object registered before. Writing pass: writes the record's header
// (token and id) and returns true; the caller writes its fields and the line end.
template <typename SaveReferred>
bool beginRecord(const Serializable* object, const char* token, std::ostream& out, SaveReferred&& saveReferred);

// Runs the save operation of every object given that is not null.
template <typename... Objects>
void saveEach(std::ostream& out, const Objects*... objects)
{
    ((objects ? objects->serialize(out) : void()), ...);
}

// The load factory's steps for a freshly built default object: reads the
// record's id, enters the object in loadMap under it, skips the rest of the
// line and returns the object.
Serializable* enterCreated(Serializable* object, std::istream& in);

// The writing pass: sets savePhase and lets every object of oidMap write its
// record in id order, including objects registered while it runs.
void saveMap(std::ostream& out);

// Both load passes, then every loaded object's owner check
// (Serializable::checkOwners). Returns the project (id 0), or null when the
// file holds no project or is damaged; a refused load has already discarded
// every object it built (Serializable::discardAfterFailedLoad) and
// loadError() says why. On success the stream stands just after the closing
// record's token "MainFrame" and loadMap stays filled for reading the closing
// record.
Project* load(std::istream& in);

// For load operations and owner checks (Serializable::checkOwners): the
// record being read or checked is damaged (what: a short description, to
// which the record's token and id are added); the load is refused after the
// pass. The first report of a load is kept.
void reportDamage(const std::string& what);
// The reason the last load was refused, empty after a good load.
const std::string& loadError();
// Discards every object of loadMap in descending id order, clears the map and
// makes the project that was current before the load current again: for a
// load refused after Serialize::load returned (a bad closing record).
void discardLoadedObjects();

// After a load that read well: the loaded objects a save of roots would
// write (those its registration pass reaches). Leaves oidMap empty.
std::vector<const Serializable*> reachableFrom(const std::vector<const Serializable*>& roots);
// Frees every object of loadMap that is not in reached, in descending id
// order through Serializable::discardAfterFailedLoad, and takes it out of
// loadMap: records nothing refers to (a segment without a placement, a track
// the project does not list) would otherwise never be freed.
void freeUnreached(const std::vector<const Serializable*>& reached);

// For save operations that write beside the project file (sample side files):
// the save is incomplete; the project file is then not replaced. The first
// report of a save is kept; clearSaveFailure() starts a save.
void reportSaveFailure(const std::string& what);
const std::string& saveFailure();
void clearSaveFailure();

// Side files of the save being written: each is written in full to its
// temporary file (AtomicFile) and handed over here; none replaces its target
// until the whole save, the project file included, was written. committed runs
// once the file is in place. clearSaveFailure() starts a save and removes the
// temporaries of one that was never committed.
void addSideFile(std::unique_ptr<AtomicFile> file, std::function<void()> committed);
// Finishes every side file (false, and the save failure reported, when one
// could not be written in full); nothing is renamed yet.
bool finishSideFiles();
// Renames every side file over its target; false (the save failure reported)
// when a rename failed. Call only after finishSideFiles and the project file
// were finished.
bool commitSideFiles();
// Removes every side file temporary not renamed yet, leaving the targets alone.
void discardSideFiles();

// Load factories by class token. Only the tokens of the project file format are
// accepted ("Project", "RulerTrack", ..., "YinVis"); a library registers the
// factories of its own classes through one function called at start-up. A
// factory builds a default object, reads the object id, enters the object in
// loadMap under it, skips the rest of the line and returns the object.
using Factory = Serializable* (*)(std::istream& in);
bool setFactory(const std::string& token, Factory create);
// The factory for a token, or null when none is registered.
Factory getFactory(const std::string& token);
// The 21 tokens of the file format, in the order the format lists them.
const std::vector<std::string>& knownTokens();

} // namespace Serialize

template <typename SaveReferred>
bool Serialize::beginRecord(const Serializable* object, const char* token, std::ostream& out,
                            SaveReferred&& saveReferred)
{
    if (savePhase) {
        writeHeader(object, token, out);
        return true;
    }
    if (!isRegistered(object)) {
        registerObject(object);
        saveReferred();
    }
    return false;
}
