#pragma once
// Start-up of the media engine: initialisation of GStreamer and the check that every element the
// program builds its pipelines from is installed.

#include <QString>
#include <QStringList>

namespace engine {

// Initialises GStreamer once for the process; later calls do nothing. Every engine object calls it, so
// the program only needs to call it to control when the plugin registry is loaded. Thread-safe.
void initialize();

// Factory names of the GStreamer elements the engine's pipelines are made of.
QStringList requiredElements();

struct ProbeResult {
    QStringList missing;  // required elements not found in the registry, in requiredElements() order

    bool ok() const { return missing.isEmpty(); }
    // For the operator: empty when ok(), else a sentence naming every missing element.
    QString message() const;
};

// Initialises the engine and looks every required element up in the plugin registry.
ProbeResult probe();

}  // namespace engine
