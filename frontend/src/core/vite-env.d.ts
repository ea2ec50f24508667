/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_VASKOR_API_ORIGIN?: string;
  readonly VITE_VASKOR_WEB_ORIGIN?: string;
  readonly VITE_VASKOR_CONSOLE_ORIGIN?: string;
  readonly VITE_VASKOR_RECAPTCHA_SITE_KEY?: string;
  readonly VITE_VASKOR_RECAPTCHA_ORIGIN?: string;
  // The console fonts' stylesheet; empty for none (builds without network).
  readonly VITE_VASKOR_FONTS_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
