// The file choosers behind File > Import (Audio, Reference Image): never visible, reset after
// every choice so the same file can be chosen again.

import type { Ref } from 'react';

/** Reads a file as a data URL. */
export function readFileAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error(`cannot read ${file.name}`));
    reader.readAsDataURL(file);
  });
}

/** The hidden image chooser; `onImage` receives the first chosen file. */
export function RefImageChooser({
  inputRef,
  onImage,
}: {
  inputRef: Ref<HTMLInputElement>;
  onImage: (file: File) => void;
}) {
  return (
    <input
      ref={inputRef}
      className="lt-hidden-input"
      type="file"
      accept="image/*"
      data-role="ref-image"
      onChange={(event) => {
        const file = event.currentTarget.files?.[0];
        event.currentTarget.value = '';
        if (file) onImage(file);
      }}
    />
  );
}

/** The hidden sound chooser; `onFiles` receives every chosen file, in the chooser's order. */
export function AudioChooser({
  inputRef,
  onFiles,
}: {
  inputRef: Ref<HTMLInputElement>;
  onFiles: (files: File[]) => void;
}) {
  return (
    <input
      ref={inputRef}
      className="lt-hidden-input"
      type="file"
      accept="audio/*"
      multiple
      data-role="audio-files"
      onChange={(event) => {
        const files = [...(event.currentTarget.files ?? [])];
        event.currentTarget.value = '';
        if (files.length > 0) onFiles(files);
      }}
    />
  );
}
