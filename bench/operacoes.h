#pragma once

// Registers each timed operation as "nome/varnelo", through the program's own code, and
// its floor as "nome/piso", the same file work done with plain system calls.
void Registra_Operacoes();
