// The value type passed to built-in and external predicates.
