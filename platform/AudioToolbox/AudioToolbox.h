#pragma once
// Umbrella header of the AudioToolbox stand-in, a shared library loaded once per process: one component
// registry, one event-listener service, whoever (host, component, editor) calls it.
//
// The plug-in side of the contract:
//
// Installed components. The first search of the process (AudioComponentFindNext, AudioComponentCount,
// FindNextComponent, CountComponents) reads every bundle "$HOME/Library/Audio/Plug-Ins/Components/
// *.component" in name order. A bundle describes what it holds in "Contents/AudioComponents.txt":
// lines "key = value" ('#' starts a comment line; blanks around key and value are ignored), one block
// per component, each block opened by a line "[component]":
//   type, subtype, manufacturer  four printable ASCII characters each, e.g. "aufx"
//   name                         the component's name, e.g. "Brevane: Lumivo"
//   version                      decimal, or hexadecimal after "0x"
//   code                         the shared object, relative to the bundle, e.g.
//                                "Contents/x86_64-linux/Lumivo.so" (no "..", not absolute)
//   code.<architecture>          the shared object built for processes of one architecture, named as
//                                its code folder: "code.x86_64-linux", "code.i386-linux". It wins over
//                                "code" in such a process; a block with neither "code" nor its own
//                                architecture's key is not offered to the process (a universal bundle
//                                describes each component once, with code for each architecture).
//   factory                      exported AudioComponentFactoryFunction (optional)
//   entry                        exported ComponentRoutineProcPtr (optional; one of the two is needed)
// A block with a missing or malformed value is skipped; the rest of the bundle still counts. The code
// is loaded (dlopen, RTLD_LOCAL) when the component's first instance is opened and stays loaded; a
// code object that cannot be loaded, or lacks the symbols, makes the open fail with
// unresolvedComponentDLLErr. AudioComponentRegister and RegisterComponent add components of this
// process after the installed ones.
//
// Factory path (AudioComponentInstanceNew, also used by OpenAComponent when there is a factory):
// factory(description) gives an AudioComponentPlugInInterface*; Open(self, instance) is called once;
// every AudioUnit call looks its method up with Lookup(selector) and calls it with self first and the
// call's own arguments after the unit (AUComponent.h lists the signatures); Close(self) is called at
// dispose, and also after an Open that failed, and must free self.
//
// Component Manager path (OpenAComponent, also used by AudioComponentInstanceNew when there is only an
// entry): the entry receives kComponentOpenSelect, then every call as its selector with the arguments
// packed as Components.h describes, then kComponentCloseSelect (also after a failed open).
//
// Calls never let an exception out; a component's method must not throw either (the base classes map
// exceptions to status codes).

#include "CoreAudio/CoreAudioTypes.h"
#include "AudioUnit/AudioUnit.h"
#include "AudioToolbox/AudioUnitUtilities.h"
