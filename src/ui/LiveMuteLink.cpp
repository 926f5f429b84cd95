/*
 * Wires the three live-mute pages both ways, six connections, so a toggle on any page makes the
 * other two follow through setLiveMute, which announces nothing.
 */
#include "ui/LiveMuteLink.h"

#include "ui/FormAdvance.h"
#include "ui/FormEffect.h"
#include "ui/FormInternal.h"

namespace velmaru {
namespace {

template <typename From, typename To> void follow(From& from, To& to) {
    QObject::connect(&from, &From::liveMuteToggled, &to, &To::setLiveMute);
}

} // namespace

void linkLiveMutes(TFormAdvance& advance, TFormInternal& internal, TFormEffect& effect) {
    follow(advance, internal);
    follow(advance, effect);
    follow(internal, advance);
    follow(internal, effect);
    follow(effect, advance);
    follow(effect, internal);
}

} // namespace velmaru
