// Answer output and the reasoning modes of the driver.
//
// The model generator reports each answer set by calling the answer callback
// the driver chose; the callbacks here print it (plain reasoning), or settle a
// query (brave and cautious reasoning), count it in the generator and ask the
// generator to stop once enough answer sets are printed. When grounding alone
// decides the program the driver prints the answer set itself
// (PrintDecidedAnswerSet) or calls a callback without a generator. The verdict
// of brave and cautious reasoning that is still pending when the run ends is
// printed by PrintPendingVerdict, which SafeExit calls.
#pragma once

#include <iosfwd>

class INTERPRET;
class GINTERPRET;
class COST;
class MODEL_GENERATOR;

// The verdict on a ground query has been printed (no second one at the end).
extern bool QueryAnswered;
// Non-ground query: the answers collected so far, one truth value per ground
// atom (brave: union of the answer sets seen; cautious: their intersection).
// Made by the first callback call; lives until the process ends.
extern GINTERPRET* QueryI;

// Plain reasoning: prints the answer set (with "Best model: " and its cost
// under weak constraints) and counts it. Never returns false.
bool DatalogCallback(MODEL_GENERATOR* mg, const INTERPRET* I, const GINTERPRET* G);
// Brave reasoning: a ground query is settled by the first answer set (prints
// the evidence, returns false); a non-ground query collects the union.
bool BraveCallback(MODEL_GENERATOR* mg, const INTERPRET* I, const GINTERPRET* G);
// Cautious reasoning: a ground query is refuted by the first answer set found
// (the query was turned into a constraint); a non-ground query keeps the
// intersection and returns false once it is empty.
bool CautiousCallback(MODEL_GENERATOR* mg, const INTERPRET* I, const GINTERPRET* G);

// One line per answer of a non-ground query: the arguments of a "#query" atom
// joined by ", ". First the answers among the true atoms of I, then those true
// in Q (may be null).
void printQueryI(std::ostream& out, const INTERPRET& I, const GINTERPRET* Q);

// The answer set of a program that grounding decided (no ground rule left),
// printed by the driver under plain reasoning: "Best model: " and the cost
// line when weak constraints were declared. `cost` is the cost of the weak
// constraints the answer set violates, null when it violates none ("<0>").
void PrintDecidedAnswerSet(const INTERPRET& I, const COST* cost);

// Prints the verdict of brave or cautious reasoning that is still pending
// (nothing in the other modes, after a settled ground query, or after
// SuppressVerdict). Called by SafeExit on status 0.
void PrintPendingVerdict();
// The run ends without a verdict (the ground program was printed instead).
void SuppressVerdict();
