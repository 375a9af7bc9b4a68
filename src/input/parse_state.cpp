// The process-wide parse state and the reporter of parse messages.
//
// yyerror builds the whole line first and writes it with one call, so that a
// message never interleaves with other output on standard error.
#include "input/parse_state.h"

#include <cstdio>
#include <string>

#include "base/settings.h"

char const* parser_file = nullptr;
unsigned parser_line = 0;
unsigned parser_errors = 0;
bool ParserStateInternal = true;

int yyerror(char const* message)
{
    std::string line;
    if (message == nullptr)
        message = "";
    if (ParserStateInternal) {
        line = "Internal parser invocation: ";
    } else {
        bool verbose = OptionVerbosity != 0;
        if (verbose) {
            line += WhoAmI != nullptr ? WhoAmI : "";
            line += " (";
        }
        if (parser_file != nullptr && parser_file[0] != '\0') {
            line += parser_file;
            line += ": ";
        }
        line += "line ";
        line += std::to_string(parser_line);
        if (verbose)
            line += ")";
        line += ": ";
    }
    line += message;
    line += ".\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return 0;
}

bool isValidBuiltinIdentifier(char const* text)
{
    if (text == nullptr || text[0] != '#')
        return false;
    for (char const* p = text + 1; *p != '\0'; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}
