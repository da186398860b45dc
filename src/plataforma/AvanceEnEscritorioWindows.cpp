// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: a join's progress on the program's taskbar button, through the
// shell's ITaskbarList3.
#include "plataforma/EscritorioSistema.h"

#include <QWidget>

#include <windows.h>
#include <shobjidl.h>

namespace plataforma::sistema {

namespace {

QString resultado(HRESULT hr)
{
    // The cast to unsigned keeps a failure code, negative as an HRESULT, from printing with a
    // sign: S_OK gives "-> 0x0", E_FAIL "-> 0x80004005".
    return QStringLiteral("-> 0x%1").arg(quint32(hr), 0, 16);
}

// A null barra_ means the taskbar could not be had: each call then does nothing, and the join goes
// on without progress.
class BotonDeLaBarra : public AvanceEnEscritorio::Sistema
{
public:
    explicit BotonDeLaBarra(QWidget &ventana)
        : ventana_(reinterpret_cast<HWND>(ventana.winId()))
    {
        HRESULT hr = ::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                        reinterpret_cast<void **>(&barra_));
        // Noted before the check, so an observer sees failures too.
        anotar(QStringLiteral("CoCreateInstance TaskbarList ") + resultado(hr));
        if (FAILED(hr)) {
            barra_ = nullptr;
            return;
        }
        // The shell requires HrInit before any other method of the interface.
        hr = barra_->HrInit();
        anotar(QStringLiteral("HrInit ") + resultado(hr));
        if (FAILED(hr)) {
            barra_->Release();
            // Null after the release, or the destructor would release it a second time.
            barra_ = nullptr;
            return;
        }
        estado(TBPF_NORMAL, QStringLiteral("NORMAL"));
    }

    ~BotonDeLaBarra() override
    {
        if (barra_)
            barra_->Release();
    }

    void porcentaje(int centesimas) override
    {
        if (!barra_)
            return;
        const HRESULT hr = barra_->SetProgressValue(ventana_, ULONGLONG(centesimas), 100);
        anotar(QStringLiteral("SetProgressValue %1 100 ").arg(centesimas) + resultado(hr));
    }

    // Only the state changes; the last percentage set stays on the button.
    void error() override { estado(TBPF_ERROR, QStringLiteral("ERROR")); }

    // The COM reference outlives this call and goes with the object, which
    // AvanceEnEscritorio::quitar() destroys right after.
    void quitar() override { estado(TBPF_NOPROGRESS, QStringLiteral("NOPROGRESS")); }

private:
    void estado(TBPFLAG cual, const QString &nombre)
    {
        if (!barra_)
            return;
        const HRESULT hr = barra_->SetProgressState(ventana_, cual);
        anotar(QStringLiteral("SetProgressState ") + nombre + QLatin1Char(' ') + resultado(hr));
    }

    HWND ventana_;
    // One owned reference, from CoCreateInstance.
    ITaskbarList3 *barra_ = nullptr;
};

} // namespace

std::unique_ptr<AvanceEnEscritorio::Sistema> avanceDe(QWidget &ventana)
{
    return std::make_unique<BotonDeLaBarra>(ventana);
}

void pedirAtencion(QWidget &)
{
    // Qt's alert already flashes the taskbar button until the window is
    // activated.
}

} // namespace plataforma::sistema
