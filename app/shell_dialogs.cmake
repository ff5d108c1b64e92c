# Shell sources: dialogs.
target_sources(lumivane_shell PRIVATE
)
