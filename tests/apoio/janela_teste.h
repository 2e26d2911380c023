#pragma once

// A complete store of empty pages in a folder of its own, with the test platform
// installed, and the window on it, for the tests that drive the main window.

#include "cp1252.h"
#include "frmvarnelo.h"
#include "letras.h"
#include "loja.h"
#include "loja_teste.h"
#include "pagina.h"
#include "pastas.h"
#include "plataforma_teste.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

struct Loja_Teste {
    QTemporaryDir pasta;
    Loja loja { pasta.path() };
    Plataforma_Teste plataforma;

    Loja_Teste()
    {
        if (!Monta_Loja())
            qFatal("could not build the test store in %s", qPrintable(pasta.path()));
    }

    static QString Arquivo(QChar letra, int pagina)
    {
        return Caminho_Completo(Caminho_Relativo(letra, pagina));
    }

    // Writes the page as the program would.
    static void Grava(QChar letra, int pagina, const Entradas &entradas)
    {
        if (Grava_Pagina(letra, pagina, entradas))
            qFatal("could not write a test page");
    }

    // Writes raw bytes, as a hand edit would leave them.
    static void Grava_Bytes(QChar letra, int pagina, const QByteArray &bytes)
    {
        QFile arquivo(Arquivo(letra, pagina));
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(bytes) != bytes.size())
            qFatal("could not write a test page");
    }

    static QByteArray Bytes(QChar letra, int pagina)
    {
        QFile arquivo(Arquivo(letra, pagina));
        return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray("(unreadable)");
    }

    // Puts a folder where the page file was, so that opening it fails.
    static void Troca_Por_Pasta(QChar letra, int pagina)
    {
        if (!Troca_Pagina_Por_Pasta(letra, pagina))
            qFatal("could not replace a page file by a folder");
    }
};

// The bytes of a page file with these entries, CR LF and Windows-1252.
inline QByteArray Bytes_Pagina(int pagina, const Entradas &entradas)
{
    return Formata_Pagina(pagina, entradas).value_or(QByteArray("(not representable)"));
}

struct Cena {
    Loja_Teste loja;
    std::unique_ptr<frmVarnelo> janela;

    frmVarnelo &Abre()
    {
        janela = std::make_unique<frmVarnelo>(loja.loja);
        janela->show();
        if (!QTest::qWaitForWindowExposed(janela.get()))
            qFatal("the window was not shown");
        return *janela;
    }
};

// The control's own Enabled and Visible, whatever its containers say.
inline bool Ativo(const QWidget *controle)
{
    return controle->isEnabledTo(controle->parentWidget());
}

inline bool Visivel(const QWidget *controle)
{
    return controle->isVisibleTo(controle->parentWidget());
}

// "<<", "<", ">", ">>" as 1 for enabled, 0 for disabled (each arrow's own Enabled).
inline QString Setas(const frmVarnelo &janela)
{
    QString setas;
    for (const Rotulo *seta : { janela.Primeiro, janela.Anterior, janela.Proximo, janela.Ultimo })
        setas += Ativo(seta) ? u'1' : u'0';
    return setas;
}

// The same as the user sees them: a disabled fra2 greys the arrows whatever their own state.
inline QString Setas_Efetivas(const frmVarnelo &janela)
{
    QString setas;
    for (const Rotulo *seta : { janela.Primeiro, janela.Anterior, janela.Proximo, janela.Ultimo })
        setas += seta->isEnabled() ? u'1' : u'0';
    return setas;
}

// What the page rule gives the arrows on a page.
inline QString Setas_Da_Pagina(int pagina)
{
    return pagina == 1 ? QStringLiteral("0011")
        : pagina == 10 ? QStringLiteral("1100")
                       : QStringLiteral("1111");
}

inline void Pressiona(QWidget *controle, Qt::MouseButton botao = Qt::LeftButton)
{
    QTest::mouseClick(controle, botao);
}

// Shows page `pagina` of `letra` through the letter bar and the arrows.
inline void Vai_Para(frmVarnelo &janela, QChar letra, int pagina)
{
    for (size_t i = 0; i < Letras.size(); ++i)
        if (Letras[i] == letra)
            Pressiona(janela.Barra_Letras[i]);
    for (int p = 1; p < pagina; ++p)
        Pressiona(janela.Proximo);
}

// Viewing mode, as a cancel, a save, a delete or a search leaves it.
inline void Confere_Visualizacao(const frmVarnelo &janela)
{
    for (const Quadro *painel : janela.fraCampos)
        QVERIFY(!Visivel(painel));
    QVERIFY(!janela.lblIncluir->isEnabled());
    QVERIFY(!janela.lblExcluir->isEnabled());
    QVERIFY(janela.fra1->isEnabled());
    QVERIFY(janela.fra2->isEnabled());
    for (const Rotulo *letra : janela.Barra_Letras)
        QVERIFY(letra->isEnabled());
    for (int s = 0; s < 5; ++s) {
        QVERIFY(janela.lblNome[s]->isEnabled());
        QVERIFY(janela.lblMostraNome[s]->isEnabled());
    }
    QCOMPARE(Setas(janela), Setas_Da_Pagina(janela.Pagina()));
    QCOMPARE(Setas_Efetivas(janela), Setas_Da_Pagina(janela.Pagina()));
    for (const Rotulo *comando : { janela.lblPesquisar, janela.lblSobre, janela.lblSair, janela.lblPagina })
        QVERIFY(comando->isEnabled());
    QCOMPARE(janela.lblCopyright->text(), QStringLiteral(".:: Varnelo"));
}

// The cancel label of each slot's panel, as the window has always numbered them.
inline constexpr int Indice_Voltar[5] = { 10, 0, 1, 3, 2 };
