// The foot of the sidebar: who is signed in, and the menu with the settings,
// the switch back to the classic interface and the log-out.
import { useEffect, useRef, useState, type CSSProperties } from 'react';
import type { NavigateFunction } from 'react-router';
import { useAuth, type ConsoleUser } from '../data/AuthProvider';
import { useConsoleShell } from '../kit/consoleShellContext';
import { initials } from '../kit/format';
import { hoverStyle } from '../kit/hoverStyle';
import { Icon } from '../kit/Icon';
import { msProfile, type ProfileFields } from '../kit/msProfile';
import { radius } from '../kit/radius';
import { hoverItemBackground } from './SidebarItem';

export interface AccountMenuProps {
  user: ConsoleUser;
  navigate: NavigateFunction;
  collapsed: boolean;
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

function Avatar({ user }: { user: ConsoleUser }) {
  const { photo } = msProfile(user as ProfileFields);
  const size = 28;
  const round: CSSProperties = { width: size, height: size, borderRadius: '50%', flexShrink: 0 };
  if (photo !== undefined)
    return <img src={photo} alt="" style={{ ...round, objectFit: 'cover' }} />;
  return (
    <span
      aria-hidden="true"
      style={{
        ...round,
        display: 'inline-flex',
        alignItems: 'center',
        justifyContent: 'center',
        background: 'rgba(0, 0, 0, 0.22)',
        color: 'var(--avatar-text)',
        fontFamily: 'var(--font-mono)',
        fontSize: 11,
        fontWeight: 600,
      }}
    >
      {initials(text(user.name), text(user.email))}
    </span>
  );
}

function MenuEntry({
  label,
  title,
  color = 'var(--ink)',
  hoverBg = 'var(--cream-soft)',
  onClick,
}: {
  label: string;
  title?: string;
  color?: string;
  hoverBg?: string;
  onClick: () => void;
}) {
  const look = hoverStyle(
    { bg: hoverBg },
    {
      display: 'block',
      width: '100%',
      textAlign: 'left',
      padding: '8px 12px',
      border: 'none',
      borderRadius: radius.small,
      background: 'transparent',
      color,
      fontSize: 13,
      cursor: 'pointer',
      whiteSpace: 'nowrap',
    },
  );
  return (
    <button
      type="button"
      role="menuitem"
      title={title}
      onClick={onClick}
      className={look.className}
      style={look.style}
    >
      {label}
    </button>
  );
}

export function AccountMenu({ user, navigate, collapsed }: AccountMenuProps) {
  const { logout } = useAuth();
  const { onSwitchToClassic } = useConsoleShell();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (box.current !== null && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);

  const name = text(user.name) ?? '';
  const orgName = text(user.org.name) ?? '';
  const foot = hoverStyle(
    { bg: hoverItemBackground },
    {
      display: 'flex',
      alignItems: 'center',
      justifyContent: collapsed ? 'center' : 'flex-start',
      gap: 10,
      width: '100%',
      padding: collapsed ? '6px 0' : '8px 10px',
      border: 'none',
      borderRadius: radius.control,
      background: open ? hoverItemBackground : 'transparent',
      color: 'var(--on-fill)',
      cursor: 'pointer',
      textAlign: 'left',
    },
  );
  const placement: CSSProperties = collapsed
    ? { left: 'calc(100% + 6px)', bottom: 0, minWidth: 160 }
    : { left: 0, right: 0, bottom: 'calc(100% + 6px)' };

  return (
    <div ref={box} style={{ position: 'relative' }}>
      {open ? (
        <div
          role="menu"
          aria-label="Account"
          style={{
            position: 'absolute',
            ...placement,
            zIndex: 60,
            padding: 4,
            background: 'var(--paper)',
            border: '1px solid var(--rule)',
            borderRadius: radius.container,
            boxShadow: '0 8px 24px var(--shadow-strong)',
          }}
        >
          <MenuEntry
            label="Settings"
            onClick={() => {
              setOpen(false);
              navigate('/settings');
            }}
          />
          {onSwitchToClassic !== undefined ? (
            <MenuEntry
              label="⇄ Switch to classic view"
              title="Switch back to the Vaskor Client interface"
              onClick={() => {
                setOpen(false);
                onSwitchToClassic();
              }}
            />
          ) : null}
          <div
            role="separator"
            style={{ height: 1, margin: '4px 0', background: 'var(--rule-soft)' }}
          />
          <MenuEntry
            label="↪ Log out"
            color="var(--logout-text)"
            hoverBg="var(--logout-hover-bg)"
            onClick={() => {
              void logout();
              setOpen(false);
            }}
          />
        </div>
      ) : null}
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        title={collapsed ? name : undefined}
        onClick={() => setOpen((was) => !was)}
        className={foot.className}
        style={foot.style}
      >
        <Avatar user={user} />
        {collapsed ? null : (
          <>
            <span style={{ flex: 1, minWidth: 0, lineHeight: 1.3 }}>
              <span
                style={{
                  display: 'block',
                  fontSize: 13,
                  fontWeight: 500,
                  overflow: 'hidden',
                  textOverflow: 'ellipsis',
                  whiteSpace: 'nowrap',
                }}
              >
                {name}
              </span>
              <span
                style={{
                  display: 'block',
                  fontSize: 11.5,
                  opacity: 0.7,
                  overflow: 'hidden',
                  textOverflow: 'ellipsis',
                  whiteSpace: 'nowrap',
                }}
              >
                {orgName}
              </span>
            </span>
            <Icon drawing={open ? 'chevronUp' : 'chevronDown'} style={{ opacity: 0.7 }} />
          </>
        )}
      </button>
    </div>
  );
}
