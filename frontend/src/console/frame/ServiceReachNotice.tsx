// The line above the console's page while the service cannot be reached:
// the page shows what was saved, and the service is asked again.
import { unreachableNotice } from '../../core/serviceReach';
import { useAuth } from '../data/AuthProvider';
import { useServiceReach } from '../../core/useServiceReach';

export function ServiceReachNotice() {
  const { api } = useAuth();
  const { reach, failure } = useServiceReach(api);
  if (reach !== 'unreachable') return null;
  return (
    <div
      role="status"
      className="service-reach-notice"
      title={failure}
      style={{
        flexShrink: 0,
        padding: '8px 16px',
        fontSize: 13,
        color: 'var(--amber-text)',
        background: 'var(--paper)',
        borderBottom: '1px solid var(--rule)',
      }}
    >
      {unreachableNotice}
      {failure !== undefined ? (
        <span style={{ marginLeft: 8, color: 'var(--ink-mute)', fontSize: 12 }}>({failure})</span>
      ) : null}
    </div>
  );
}
