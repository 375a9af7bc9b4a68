/*
 * Runs the program file named by QV_SCRATCH through the grounding fixture, with options set from
 * other environment variables, and prints the output up to the first "----" line, the error text
 * and the status; skipped without QV_SCRATCH.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include "grounding_fixture.h"
TEST(GroundingScratch, Dump) {
    const char* f = std::getenv("QV_SCRATCH");
    if (!f) GTEST_SKIP();
    std::string prog = parser_test::readFile(f);
    grounding_test::Options o;
    if (const char* r = std::getenv("QV_REORDER")) o.reorder = std::atoi(r);
    if (std::getenv("QV_NOSEMI")) o.semiNaive = false;
    if (std::getenv("QV_NOINDEX")) o.indexes = false;
    if (std::getenv("QV_PROP")) o.propositional = true;
    if (std::getenv("QV_INST")) o.instantiate = true;
    auto out = grounding_test::ground(prog, o);
    std::cout << out.out.substr(0, out.out.find("----\n")) << "ERR:" << out.err << "STATUS:" << out.status << std::endl;
}
