// The parts of the fake identity platform's module that the end-to-end tests use.
declare module '*/fake-service/src/identity.mjs' {
  import type { RunningFakeService } from '*/fake-service/src/service.mjs';

  export const AUTHORIZE_PATH: string;

  export interface RunningIdentityPlatform {
    port: number;
    host: string;
    origin: string;
    // Base64 SHA-256 of the certificate's public key.
    spkiHash: string;
    close(): Promise<void>;
  }

  export function startIdentityPlatform(options: {
    service: RunningFakeService;
    port?: number;
    log?: (line: string) => void;
  }): Promise<RunningIdentityPlatform>;
}
