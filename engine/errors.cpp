// SPDX-License-Identifier: MIT
#include "engine/errors.h"

namespace scrivolt {

EOutOfResources::EOutOfResources() : std::runtime_error("Ressources système insuffisantes") {}

}  // namespace scrivolt
