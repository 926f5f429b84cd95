#include "ui/pages/LiveMuteLink.h"

#include "ui/pages/FormAdvance.h"
#include "ui/pages/FormEffect.h"
#include "ui/pages/FormInternal.h"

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
