# Start-up, data location, backup, tab list and recently-opened list (headless core).
target_sources(lumivane_core PRIVATE
    backupfiles.cpp backupfiles.h
    recentlist.cpp recentlist.h
    tablist.cpp tablist.h
)
