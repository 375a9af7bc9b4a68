// Magic-sets rewriting of IDB for a ground query (-OMS).
//
// Not implemented yet: IDB is left unchanged, which keeps every answer the
// same (the rewriting only restricts grounding to what the query needs).
#pragma once

// Pre: Query is present, ground and mentions no facts-only predicate.
void MagicRewriting();
