/*
 * Keeps playlist entries in a vector. Each operation checks its index and reports whether it
 * changed anything. A move swaps neighbouring entries.
 */
#include "player/SongList.h"

#include <utility>

namespace velmaru {

const SongEntry* SongList::at(int index) const {
    return contains(index) ? &FEntries[static_cast<std::size_t>(index)] : nullptr;
}

void SongList::append(SongEntry entry) {
    FEntries.push_back(std::move(entry));
}

bool SongList::remove(int index) {
    if (!contains(index))
        return false;
    FEntries.erase(FEntries.begin() + index);
    return true;
}

bool SongList::moveUp(int index) {
    if (!contains(index) || index == 0)
        return false;
    std::swap(FEntries[static_cast<std::size_t>(index)], FEntries[static_cast<std::size_t>(index - 1)]);
    return true;
}

bool SongList::moveDown(int index) {
    // moveDown(i) is moveUp(i + 1): on the last entry i + 1 is out of range, so it returns false.
    // At -1 it reaches index 0 and also returns false.
    return moveUp(index + 1);
}

} // namespace velmaru
