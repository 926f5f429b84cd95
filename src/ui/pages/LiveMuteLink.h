#pragma once

namespace velmaru {

class TFormAdvance;
class TFormEffect;
class TFormInternal;

// The live-mute buttons of the Advance, internal-player and live-effects pages move together.
void linkLiveMutes(TFormAdvance& advance, TFormInternal& internal, TFormEffect& effect);

} // namespace velmaru
