#pragma once
// Enters the project-file load factories of the track windows, their panels
// and the visualisations ("RulerTrack", "RulerTrackLabel", "RulerVis", ...)
// in the serializer. The program and the GUI tests call it once at start;
// calling it again does no harm.

void registerViewFactories();
