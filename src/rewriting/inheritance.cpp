// Objects with inheritance. The translation comes later; the driver refuses
// programs with objects until then, so this is never reached with objects.
#include "rewriting/inheritance.h"

#include "model/program.h"

void InheritanceRewriting(std::vector<OID>&) {}
