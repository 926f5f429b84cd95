#pragma once

#include "player/TagRecord.h"

#include <QString>
#include <vector>

namespace velmaru {

// One playlist entry: the file's full path and what was read of it.
struct SongEntry {
    QString path;
    TTagRecord tags;
};

// The playlist: entries in the DJ's order, the same file any number of times. Every index is
// checked: one out of range (after deletions, say) makes a step do nothing.
class SongList {
public:
    int count() const { return static_cast<int>(FEntries.size()); }
    bool contains(int index) const { return index >= 0 && index < count(); }
    // Null out of range.
    const SongEntry* at(int index) const;

    void append(SongEntry entry);
    // Each returns whether it did anything.
    bool remove(int index);
    // Entry i > 0 swaps places with i - 1.
    bool moveUp(int index);
    // Entry i < count - 1 swaps places with i + 1.
    bool moveDown(int index);

private:
    std::vector<SongEntry> FEntries;
};

} // namespace velmaru
