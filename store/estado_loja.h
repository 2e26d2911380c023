#pragma once

#include <QString>
#include <sys/types.h>
#include <unistd.h>

// What a store object (loja.h) holds for the store's own functions (pastas.cpp, trava.cpp):
// not for use elsewhere.

// Where the program is and where its store is.
struct Pastas {
    QString programa;
    QString agenda;
    bool instalada = false;
};

// The one lock held on the store, and which file it is on.
struct Posse {
    int fd = -1;
    dev_t dispositivo = 0;
    ino_t inode = 0;
    // The folder Dat was when the lock was taken, and the store's folder it was in (tests
    // point the program at one store after another).
    dev_t dispositivo_dat = 0;
    ino_t inode_dat = 0;
    QString pasta_agenda;
    bool herdada = false; // lent by the process that started this one
    void Solta()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// Those of the store object in use: the program's own, or the one a test made last.
Pastas &Pastas_Atuais();
Posse &Posse_Atual();
