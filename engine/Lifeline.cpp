/*
 * Signals an owner's end through a shared token that handles watch only weakly.
 */
#include "Lifeline.h"

namespace eng {

// An empty weak_ptr also counts as expired, so _tied must be checked first.
bool LifelineHandle::expired() const { return _tied && _token.expired(); }

Lifeline::Lifeline() : _token(std::make_shared<const int>(0)) {}

Lifeline::~Lifeline() = default;

LifelineHandle Lifeline::handle() const { return LifelineHandle(_token); }

} // namespace eng
