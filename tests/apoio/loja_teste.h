#pragma once

// A complete store of empty pages (the folders of the 25 letters, ten page files each) in
// the program folder, made straight through the page store; false when any part fails.
bool Monta_Loja();
