// Ground interpretations: the size every one of them takes.
#include "model/interpret.h"

unsigned GINTERPRET::SIZE = 0;
