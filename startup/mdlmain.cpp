#include "mdlmain.h"

// Placeholder until the start-up sequence lands.
void Main() {}
void Cria_Dados() {}
