// SPDX-License-Identifier: MIT
// An inner part of the engine.
#pragma once
