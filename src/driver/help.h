// The texts the program prints about itself: the start-up banner, the usage
// line, the help text and the licence.
#pragma once

#include <cstdio>

/// The licence notice: several paragraphs separated by one empty line, with
/// no line end after the last one. The -v banner shows its first three.
extern const char* const LicenseText;

/// Prints the banner on standard output: `prefix`, "Qorvel [build <id>]", a
/// line end and an empty line; under -v (OptionVerbosity) the first three
/// paragraphs of LicenseText without their empty lines; then one line end.
void printLogo(const char* prefix);

/// Writes "usage: <WhoAmI> {FRONTEND} {OPTIONS} [filename [filename [...]]]"
/// and a line end to `out`.
void PrintUsageLine(std::FILE* out);

/// The -help output after the banner: the usage line and the option list, on
/// standard output.
void PrintHelp();

/// The -license output after the banner: LicenseText and a line end, on
/// standard output.
void PrintLicense();
