#include "linha_comando.h"
#include "sincronia.h"

// The sync's options, which varnelo hands over by exec: the network and keyring libraries
// load only here.
int main(int argc, char *argv[])
{
    static const Acoes_Sincronia acoes { Configura_Sincronia, Sincroniza };
    return Executa(argc, argv, nullptr, &acoes);
}
