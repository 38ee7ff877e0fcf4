// TKeptHandle, an object reference kept by handle, is the element model's (model/element_ref.h).
#pragma once

#include "model/elements.h"
