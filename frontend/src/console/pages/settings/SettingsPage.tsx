// The signed-in user's and the organisation's details and settings.
import { useAuth } from '../../data/AuthProvider';
import { Button } from '../../kit/Button';
import { InfoCard } from '../../kit/InfoCard';
import { InfoRow } from '../../kit/InfoRow';
import { msProfile, type ProfileFields } from '../../kit/msProfile';
import { PageHeader } from '../../kit/PageHeader';
import { MicrosoftProfileSetting } from './MicrosoftProfileSetting';

// The service answers these details but takes no change of them, nor a
// deletion of the account: the page shows them and says so.
export const detailsNote = 'These details are kept by Vaskor and cannot be changed here.';
export const deleteAccountReason = 'An account cannot be deleted from the console.';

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

  if (user === null) return <PageHeader title="Settings" />;
  const details = user as unknown as SettingsUser;
  const jobTitle = msProfile(details).jobTitle;
  return (
    <div>
      <PageHeader title="Settings" />
      <div className="page-gutter" style={{ padding: '20px 32px', maxWidth: 760 }}>
        <InfoCard title="Personal">
          <InfoRow label="Display name" defaultValue={text(details.name)} readOnly />
          <InfoRow label="Email address" defaultValue={text(details.email)} readOnly />
          {jobTitle !== undefined && <InfoRow label="Job title" defaultValue={jobTitle} readOnly />}
        </InfoCard>
        <InfoCard title="Organisation">
          <InfoRow label="Org name" defaultValue={text(details.org.name)} readOnly />
          <InfoRow label="Billing contact" defaultValue={text(details.email)} readOnly />
        </InfoCard>
        <MicrosoftProfileSetting />
        <div style={{ display: 'flex', alignItems: 'center', gap: 12, flexWrap: 'wrap' }}>
          <span style={{ fontSize: 12, color: 'var(--ink-mute)' }}>{detailsNote}</span>
          <Button
            variant="secondary"
            disabled
            title={deleteAccountReason}
            style={{ borderColor: 'var(--red)' }}
          >
            Delete account
          </Button>
        </div>
      </div>
    </div>
  );
}
