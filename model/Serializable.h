#pragma once
// Base of every object stored in a project file.

#include <iosfwd>

class Serializable {
public:
    virtual ~Serializable() = default;

    // Save operation. Runs twice per save: in the registration pass
    // (Serialize::savePhase false) an object not yet in oidMap registers itself
    // and then calls the save operation of every object it refers to that is
    // saved with it; in the writing pass (savePhase true) it writes its one
    // record line with Serialize::writeHeader, the field writers and "\n".
    virtual void serialize(std::ostream& out) const = 0;

    // Load operation: reads the fields of the object's record in the order they
    // were written (the loader has already consumed the class token and the id),
    // resolving references with Serialize::readRef. A value that leaves the
    // object unusable (a required reference that is null or of the wrong class,
    // a number out of its range) is reported with Serialize::reportDamage; the
    // whole load is then refused.
    virtual void serialize(std::istream& in) = 0;

    // Runs once every record of a load has been read, on every object the
    // load built, in id order. Checks what the object's record names against
    // who holds it (a ruler against the track whose list holds it, a panel's
    // data against its track's), whichever record came first: a reference
    // that would make a second owner or outlive what it names is reported
    // with Serialize::reportDamage, and the whole load is refused. Changes
    // nothing.
    virtual void checkOwners() const {}

    // Frees an object built by a load that was refused. The loader calls it
    // exactly once on every object it built (every entry of loadMap), in
    // descending id order, and then forgets them all.
    //
    // The call must free this object only. Other objects built by the same load
    // get their own call, so an object that owns loaded objects (a track its
    // visualisations, an editor its data track) must not free them here, and an
    // object that another loaded object points to must unlink itself from that
    // holder first, so that no later call frees it twice or touches it.
    // Window classes override this to destroy themselves the toolkit's way
    // (detached from their parent and any sizer) instead of `delete this`.
    virtual void discardAfterFailedLoad() { delete this; }
};
