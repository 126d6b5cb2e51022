#pragma once

#include "marks.h"
#include "seams.h"
#include "settings.h"
#include "startup.h"
#include "store.h"

#include <QString>
#include <memory>

namespace lumo {

// What the windows share for the whole run: the seams, the settings store, the database with
// its shared views, the current account values and the remaining-credit text.
struct AppContext {
    AppContext(Prompter &p, Shell &s, Clipboard &c, Clock &k, std::unique_ptr<DegerDeposu> settings)
        : prompter(p), shell(s), clipboard(c), clock(k), settings(std::move(settings))
    {
        store.setWorkstation(workstation::id(*this->settings));
    }

    Prompter &prompter;
    Shell &shell;
    Clipboard &clipboard;
    Clock &clock;
    std::unique_ptr<DegerDeposu> settings;
    Store store;
    AccountValues account;
    QString anadizin() const { return settings->anadizin(); }
    const ProgramFolder &folder() const { return settings->folder(); }
};

} // namespace lumo
