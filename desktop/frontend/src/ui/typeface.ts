// The page's typeface: Inter in the weights page.css declares.
//
// A web font is fetched only when text first needs it, which is the first layout.
// Until the faces arrive, that layout matches the fallback families through the
// system's font configuration for every size and weight on the screen, and the
// page lays out again once they are there: in the desktop window this was most
// of the time between the shell's render and its first frame. Asked for as the
// script starts, the faces are fetched and decoded while the tool check is under
// way, and the first layout finds them ready.

/** The weights of the @font-face rules in page.css. */
export const TYPEFACE_WEIGHTS = ['400', '500', '600'] as const;

type FontLoader = Pick<FontFaceSet, 'load'>;

/** Starts loading every face of the typeface; a face that fails leaves its fallback, silently. */
export function requestTypeface(fonts: FontLoader | undefined = globalThis.document?.fonts): void {
  if (!fonts) return;
  for (const weight of TYPEFACE_WEIGHTS) {
    fonts.load(`${weight} 14px Inter`).catch(() => undefined);
  }
}
