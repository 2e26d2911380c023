#pragma once

// Registers each command of the window as "comando/nome", timed from the press to the
// window's state settled, and the page-size series as "tamanho/passo/bytes", which also
// report the peak resident memory while they ran.
void Registra_Comandos();
