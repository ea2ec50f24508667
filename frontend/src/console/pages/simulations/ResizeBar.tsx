// A panel width kept in local storage, and the 4 px bar that drags it.
import { useState, type PointerEvent } from 'react';

export function clampWidth(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

export function readStoredWidth(key: string, fallback: number, min: number, max: number): number {
  const stored = Number(localStorage.getItem(key));
  return clampWidth(stored > 0 ? stored : fallback, min, max);
}

export function useStoredWidth(
  key: string,
  fallback: number,
  min: number,
  max: number,
): [number, (width: number) => void] {
  const [width, setWidth] = useState(() => readStoredWidth(key, fallback, min, max));
  const change = (next: number) => {
    const clamped = clampWidth(Math.round(next), min, max);
    localStorage.setItem(key, String(clamped));
    setWidth(clamped);
  };
  return [width, change];
}

// While dragging, the page shows the column-resize cursor and selects no text.
export function ResizeBar({
  className,
  width,
  onWidth,
}: {
  className: string;
  width: number;
  onWidth: (width: number) => void;
}) {
  const startDrag = (event: PointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    const startX = event.clientX;
    const startWidth = width;
    const root = document.documentElement;
    const previous = { cursor: root.style.cursor, select: root.style.userSelect };
    root.style.cursor = 'col-resize';
    root.style.userSelect = 'none';
    const move = (e: globalThis.PointerEvent) => onWidth(startWidth + e.clientX - startX);
    const end = () => {
      root.style.cursor = previous.cursor;
      root.style.userSelect = previous.select;
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', end);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', end);
  };
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      className={className}
      onPointerDown={startDrag}
      style={{ width: 4, flex: 'none', cursor: 'col-resize', background: 'transparent' }}
    />
  );
}
