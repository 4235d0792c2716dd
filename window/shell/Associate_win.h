// Registers the program with the shell as the handler of .sfv files.
#pragma once

void AssociateSfvFiles();
