// Deployment settings' defaults that the build itself also reads (the pages'
// content security policy names the same hosts the pages use).

export const defaultApiHostOrigin = 'https://api.vaskor.online';

// The console's fonts (Spectral, Work Sans, JetBrains Mono) from a public
// web-font service.
export const defaultFontsUrl =
  'https://fonts.googleapis.com/css2' +
  '?family=JetBrains+Mono:wght@400..600' +
  '&family=Spectral:ital,wght@0,400;0,500;0,600;1,400;1,500' +
  '&family=Work+Sans:wght@400..700' +
  '&display=swap';
