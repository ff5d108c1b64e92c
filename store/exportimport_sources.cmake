# Text export and import engines (headless core).
target_sources(lumivane_core PRIVATE
    exportdiary.cpp exportdiary.h
    exportimportport.cpp exportimportport.h
    exportrange.cpp exportrange.h
    importdiary.cpp importdiary.h
    textentryfile.cpp textentryfile.h
)
