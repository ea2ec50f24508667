// The signed-in user's and the organisation's details and settings.
import { useEffect, useState } from 'react';
import { useAuth } from '../../data/AuthProvider';
import { Button } from '../../kit/Button';
import { InfoCard } from '../../kit/InfoCard';
import { InfoRow } from '../../kit/InfoRow';
import { msProfile, type ProfileFields } from '../../kit/msProfile';
import { PageHeader } from '../../kit/PageHeader';
import { MicrosoftProfileSetting } from './MicrosoftProfileSetting';

export const savedMarkMs = 2000;

interface SettingsUser extends ProfileFields {
  name?: string;
  email?: string;
  org: { name?: unknown };
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export function SettingsPage() {
  const { user } = useAuth();
  const [saved, setSaved] = useState(false);

  useEffect(() => {
    if (!saved) return;
    const timer = setTimeout(() => setSaved(false), savedMarkMs);
    return () => clearTimeout(timer);
  }, [saved]);

  if (user === null) return <PageHeader title="Settings" />;
  const details = user as unknown as SettingsUser;
  const jobTitle = msProfile(details).jobTitle;
  return (
    <div>
      <PageHeader title="Settings" />
      <div className="page-gutter" style={{ padding: '20px 32px', maxWidth: 760 }}>
        <InfoCard title="Personal">
          <InfoRow label="Display name" defaultValue={text(details.name)} />
          <InfoRow label="Email address" defaultValue={text(details.email)} />
          {jobTitle !== undefined && <InfoRow label="Job title" defaultValue={jobTitle} readOnly />}
        </InfoCard>
        <InfoCard title="Organisation">
          <InfoRow label="Org name" defaultValue={text(details.org.name)} />
          <InfoRow label="Billing contact" defaultValue={text(details.email)} />
        </InfoCard>
        <MicrosoftProfileSetting />
        <div style={{ display: 'flex', gap: 10 }}>
          <Button
            onClick={() => setSaved(true)}
            style={
              saved
                ? {
                    background: 'color-mix(in srgb, var(--green) 18%, var(--paper))',
                    color: 'var(--green-text)',
                    borderColor: 'var(--green)',
                  }
                : undefined
            }
          >
            {saved ? 'Saved!' : 'Save changes'}
          </Button>
          <Button variant="secondary" style={{ borderColor: 'var(--red)' }}>
            Delete account
          </Button>
        </div>
      </div>
    </div>
  );
}
