// The organisation's choice to show job titles and photos from Microsoft.
import { useEffect, useState } from 'react';
import { readAnswerJson } from '../../../core/boundedAnswer';
import { useAuth } from '../../data/AuthProvider';
import { InfoCard } from '../../kit/InfoCard';
import { radius } from '../../kit/radius';

export const settingLoadFailedText = "Couldn't load this setting.";
export const settingForbiddenText = 'Only an admin can change this.';
export const settingSaveFailedText = "Couldn't save this setting.";

const settingPath = '/org/ms-profile';

// The setting an answer carries, with or without the service's data wrapper.
async function enabledOf(response: Response): Promise<boolean> {
  const body = (await readAnswerJson(response)) as {
    enabled?: unknown;
    data?: { enabled?: unknown };
  };
  const enabled = body.data !== undefined ? body.data.enabled : body.enabled;
  if (typeof enabled !== 'boolean') throw new Error('no setting in the answer');
  return enabled;
}

const codeStyle = { fontFamily: 'var(--font-mono)', fontSize: '0.92em' };

export function MicrosoftProfileSetting() {
  const { api } = useAuth();
  const [enabled, setEnabled] = useState<boolean>();
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string>();

  useEffect(() => {
    let live = true;
    api
      .request(settingPath)
      .then((response) => {
        if (!response.ok) throw new Error(`status ${response.status}`);
        return enabledOf(response);
      })
      .then(
        (value) => {
          if (live) setEnabled(value);
        },
        () => {
          if (live) setError(settingLoadFailedText);
        },
      );
    return () => {
      live = false;
    };
  }, [api]);

  const toggle = async () => {
    if (enabled === undefined || saving) return;
    setSaving(true);
    setError(undefined);
    try {
      const response = await api.request(settingPath, {
        method: 'PUT',
        body: JSON.stringify({ enabled: !enabled }),
      });
      if (response.status === 403) setError(settingForbiddenText);
      else if (!response.ok) setError(settingSaveFailedText);
      else setEnabled(await enabledOf(response));
    } catch {
      setError(settingSaveFailedText);
    } finally {
      setSaving(false);
    }
  };

  const on = enabled === true;
  const disabled = enabled === undefined || saving;
  return (
    <InfoCard title="Microsoft profile">
      <div style={{ display: 'flex', gap: 20, alignItems: 'flex-start', padding: '16px 22px' }}>
        <div style={{ flex: 1, minWidth: 0 }}>
          <div style={{ fontSize: 14, fontWeight: 500, color: 'var(--ink)', marginBottom: 4 }}>
            Job titles and profile photos
          </div>
          <p style={{ fontSize: 13, color: 'var(--ink-mute)', lineHeight: 1.55, margin: 0 }}>
            Show each person&apos;s job title and photo from Microsoft. Once on, people in your
            organisation are asked, after signing in, to allow Microsoft&apos;s{' '}
            <code style={codeStyle}>User.Read</code> permission, which lets us read their own basic
            profile. Signing in itself only ever asks for <code style={codeStyle}>openid</code>.
            Turning this off deletes the details already stored.
          </p>
          {error !== undefined && (
            <p style={{ fontSize: 13, color: 'var(--red)', marginTop: 8 }}>{error}</p>
          )}
        </div>
        <button
          type="button"
          role="switch"
          aria-checked={on}
          aria-label="Job titles and profile photos from Microsoft"
          disabled={disabled}
          onClick={() => void toggle()}
          style={{
            position: 'relative',
            flexShrink: 0,
            width: 36,
            height: 20,
            padding: 0,
            border: 'none',
            borderRadius: radius.pill,
            background: on ? 'var(--green-text)' : 'var(--rule-dark)',
            opacity: disabled ? 0.6 : 1,
            cursor: disabled ? 'default' : 'pointer',
            transition: 'background 0.15s',
          }}
        >
          <span
            style={{
              position: 'absolute',
              top: 2,
              left: on ? 18 : 2,
              width: 16,
              height: 16,
              borderRadius: radius.pill,
              background: 'var(--paper)',
              transition: 'left 0.15s',
            }}
          />
        </button>
      </div>
    </InfoCard>
  );
}
